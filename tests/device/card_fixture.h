/*
 * Gives a test its own card: SetUp creates the folder inside a temporary one and then registers it
 * as the card, so dialogs built in the test body find it.
 */
#pragma once
// A card folder for the dialog tests, English texts, and recorded message boxes.
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/device/device_drive.h"
#include "tests/device/device_test_util.h"
#include "tests/support/fixtures.h"
#include "text/text_table.h"

namespace kov::test {

class CardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLangName(QStringLiteral("English"));
        SetLangFile(QString::fromStdString(dir_.file("no_lang.ini")));
        card_ = dir_.file("card");
        std::filesystem::create_directory(card_);
        SetCardFolder(QString::fromStdString(card_));
    }
    void TearDown() override { SetLangFile(DefaultLangFile()); }

    std::string CardFile(const char* name) const { return card_ + "/" + name; }
    void PutSetupFile(const std::string& expected_name) {
        write_file(CardFile("SETUP.DOZ"), expected_bytes(expected_name));
    }

    // Declared first, so it is destroyed last: the card settings are cleared before SetUp and
    // again after the other members are gone.
    CardEnvironment env_;
    TempDir dir_;
    std::string card_;
    MessageRecorder messages_;
};

}  // namespace kov::test

// Finding the recorder's card: the label rule, the system's order, and a card folder named by
// the user winning over the labels.
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include "features/device/device_drive.h"
#include "platform/qt/volumes.h"
#include "tests/device/device_test_util.h"

namespace kov {
namespace {

using test::TempDir;

TEST(DeviceLabel, FirstTwoCharactersAndTheLowByteOfTheThirdCaseIgnored) {
    struct Case {
        QString label;
        bool match;
    };
    const Case cases[] = {
        {QStringLiteral("KOV R3"), true},
        {QStringLiteral("kov r3"), true},
        {QStringLiteral("KoV"), true},
        {QStringLiteral("KOVX-200"), true},       // the rest is not compared
        {QStringLiteral(u"KO\u0156"), true},             // third character: low byte 0x56 only
        {QStringLiteral("KO"), false},
        {QStringLiteral("K"), false},
        {QString(), false},
        {QStringLiteral(" KOV"), false},
        {QStringLiteral("K0V R3"), false},
        {QStringLiteral(u"K\u014FV"), false},            // second character compared whole
        {QStringLiteral("KOW"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDeviceLabel(c.label), c.match) << c.label.toStdString();
    }
}

TEST(DeviceDrive, FirstMatchingReadyVolumeInTheSystemsOrder) {
    const std::vector<Volume> volumes = {
        {QStringLiteral("/"), QStringLiteral("root"), true},
        {QStringLiteral("/media/e"), QStringLiteral("KOV R3"), false},  // no medium
        {QStringLiteral("/media/f"), QStringLiteral("KOV R3"), true},
        {QStringLiteral("/media/g"), QStringLiteral("kov r3"), true},
    };
    EXPECT_EQ(FindDeviceDrive(volumes), "/media/f");
    EXPECT_EQ(FindDeviceDrive(std::vector<Volume>(volumes.begin(), volumes.begin() + 2)),
              QString());
}

class DeviceDriveEnv : public ::testing::Test {
protected:
    // A volume list with two cards, as KOV_VOLUMES gives it.
    void UseVolumes(const std::string& json) {
        test::write_text_file(dir_.file("volumes.json"), json);
        qputenv("KOV_VOLUMES", dir_.file("volumes.json").c_str());
    }
    test::CardEnvironment env_;
    TempDir dir_;
};

TEST_F(DeviceDriveEnv, VolumeListReplacesTheSystemsList) {
    UseVolumes(R"([{"root": "/mnt/a", "label": "DATA"}, {"root": "/mnt/e", "label": "KOV R3"},
                   {"root": "/mnt/g", "label": "KOV R3"}])");
    EXPECT_EQ(FindDeviceDrive(), "/mnt/e");
    EXPECT_TRUE(IsDevicePresent());

    UseVolumes(R"([{"root": "/mnt/a", "label": "KO"}])");
    EXPECT_EQ(FindDeviceDrive(), QString());
    EXPECT_FALSE(IsDevicePresent());

    // A list that cannot be read is an empty list, not the system's.
    UseVolumes("not json");
    std::vector<Volume> v;
    QString error;
    EXPECT_FALSE(ReadVolumeList(QString::fromStdString(dir_.file("volumes.json")), &v, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FindDeviceDrive(), QString());
}

TEST_F(DeviceDriveEnv, NamedCardFolderComesFirst) {
    UseVolumes(R"([{"root": "/mnt/e", "label": "KOV R3"}])");
    const std::string named = dir_.file("card");
    const std::string other = dir_.file("other");
    QDir().mkpath(QString::fromStdString(named));
    QDir().mkpath(QString::fromStdString(other));

    qputenv("KOV_CARD", other.c_str());
    EXPECT_EQ(FindDeviceDrive(), QString::fromStdString(other));
    SetCardFolder(QString::fromStdString(named));  // the command line's --card
    EXPECT_EQ(FindDeviceDrive(), QString::fromStdString(named));

    // A named folder that is not there means no card, never the labelled one in its place.
    SetCardFolder(QString::fromStdString(dir_.file("missing")));
    EXPECT_EQ(FindDeviceDrive(), QString());
    EXPECT_FALSE(IsDevicePresent());
}

}  // namespace
}  // namespace kov

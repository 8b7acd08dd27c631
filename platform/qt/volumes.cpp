/*
 * Lists volumes from a JSON file named by KOV_VOLUMES or else from QStorageInfo. MountedVolumes
 * picks the source, and ReadVolumeList reports trouble through its result and an error text, which
 * MountedVolumes prints. Once the variable is set the system is not asked, even if the file fails.
 */
#include "platform/qt/volumes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <cstdio>

namespace kov {

bool ReadVolumeList(const QString& path, std::vector<Volume>* volumes, QString* error) {
    volumes->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return false;
    }
    if (!doc.isArray()) {
        *error = QStringLiteral("not a JSON list");
        return false;
    }
    for (const QJsonValue& entry : doc.array()) {
        // An entry that is not an object turns into an empty one here, so it fails the root test
        // as well.
        const QJsonObject o = entry.toObject();
        if (!o.value(QStringLiteral("root")).isString()) {
            *error = QStringLiteral("an entry without a \"root\" text");
            // Drops the entries read so far, so a failed call leaves no partial list.
            volumes->clear();
            return false;
        }
        Volume v;
        v.root = o.value(QStringLiteral("root")).toString();
        v.label = o.value(QStringLiteral("label")).toString();
        // A "ready" that is missing or not a boolean counts as true.
        v.ready = o.value(QStringLiteral("ready")).toBool(true);
        volumes->push_back(v);
    }
    return true;
}

std::vector<Volume> MountedVolumes() {
    std::vector<Volume> volumes;
    const QString list = qEnvironmentVariable("KOV_VOLUMES");
    if (!list.isEmpty()) {
        QString error;
        if (!ReadVolumeList(list, &volumes, &error)) {
            std::fprintf(stderr, "KOV_VOLUMES: %s: %s\n", qPrintable(list), qPrintable(error));
        }
        return volumes;
    }
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        Volume v;
        v.root = info.rootPath();
        v.label = info.name();
        v.ready = info.isValid() && info.isReady();
        volumes.push_back(v);
    }
    return volumes;
}

}  // namespace kov

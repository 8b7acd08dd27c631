// The object the map page reaches through the web channel (as "kov"). The page is outside
// input (it may even come from a server): its calls are checked before anything acts on them.
#pragma once

#include <QJsonValue>
#include <QObject>

namespace kov {

class MapBridge : public QObject {
    Q_OBJECT
public:
    explicit MapBridge(QObject* parent = nullptr);

    // Pictures of what the route belongs to; a seek must fall inside [0, count).
    void SetPictureCount(int count) { m_pictureCount = count; }
    int PictureCount() const { return m_pictureCount; }

    // The picture a seek call stands for, or -1 when the value is not a whole number inside the
    // record (a string, a fraction, NaN, out of range...).
    int CheckedPicture(const QJsonValue& picture) const;

    // From the page: seek to this picture of the route.
    Q_INVOKABLE void seek(const QJsonValue& picture);
    // From the page: the user asked for the menu of this place (a right click on the map).
    Q_INVOKABLE void placeMenu(const QJsonValue& latitude, const QJsonValue& longitude);

signals:
    void seekRequested(int pictureIndex);
    void placeMenuRequested(double latitude, double longitude);

private:
    int m_pictureCount = 0;
};

}  // namespace kov

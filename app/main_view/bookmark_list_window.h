// The small window listing the loaded record's bookmarks (F2): time and note of each, notes
// edited in place, bookmarks removed, a double click (or Go to) jumps to one. It only shows and
// asks; the view's bookmarks part keeps them.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kov {

class CBookmarkListWindow : public QDialog {
    Q_OBJECT
public:
    explicit CBookmarkListWindow(QWidget* parent);

    struct Row {
        QString time;
        QString note;
    };
    // The rows of a record (`record` names it in the window; empty: nothing loaded) and a line
    // below them (empty for none).
    void SetRows(const QString& record, const QList<Row>& rows, const QString& message);
    QTableWidget* Table() const { return m_table; }
    QList<int> SelectedRows() const;

signals:
    void jumpRequested(int row);
    void removeRequested(QList<int> rows);
    void noteEdited(int row, const QString& note);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_record;
    QLabel* m_message;
    QTableWidget* m_table;
    QPushButton* m_go;
    QPushButton* m_remove;
    bool m_filling = false;
};

}  // namespace kov

// Folders and record files dropped on the window.
#include "app/main_view/main_view.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QSignalBlocker>

#include "app/main_view/main_view_layout.h"
#include "app/main_view/record_file_list.h"

namespace kov {
namespace {

bool is_record_file(const QFileInfo& info) {
    return info.isFile() && info.suffix().compare(QLatin1String("doz"), Qt::CaseInsensitive) == 0;
}

// What a drop would do: the folder to list, and the record files to play (empty: just list).
struct DropPlan {
    QString folder;
    QStringList records;
};

DropPlan plan_drop(const QList<QUrl>& urls) {
    DropPlan plan;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (plan.folder.isEmpty()) {
            if (info.isDir()) {
                plan.folder = info.absoluteFilePath();
                return plan;  // a folder is listed as OPEN lists it
            }
            if (!is_record_file(info)) continue;
            plan.folder = info.absolutePath();
        }
        // Only the records of the first one's folder can be rows of the list.
        if (is_record_file(info) && info.absolutePath() == plan.folder)
            plan.records << info.absoluteFilePath();
    }
    return plan;
}

}  // namespace

void C_mirn_eye_player_exe_view::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls() && !plan_drop(e->mimeData()->urls()).folder.isEmpty())
        e->acceptProposedAction();
}

void C_mirn_eye_player_exe_view::dropEvent(QDropEvent* e) {
    if (!e->mimeData()->hasUrls()) return;
    if (OpenDropped(e->mimeData()->urls())) e->acceptProposedAction();
}

bool C_mirn_eye_player_exe_view::OpenDropped(const QList<QUrl>& urls) {
    const DropPlan plan = plan_drop(urls);
    if (plan.folder.isEmpty()) return false;
    // As OPEN with that folder.
    Fill(plan.folder);
    m_pFileList->setCheckAllValue(0);
    m_pCheckAll->setChecked(false);
    if (plan.records.isEmpty()) return true;

    // As ADD with the dropped records checked.
    const QSet<QString> dropped(plan.records.begin(), plan.records.end());
    bool any = false;
    {
        // One change of the boxes, not a preview for every row.
        const QSignalBlocker quiet(m_pFileList);
        for (int row = 0; row < m_pFileList->rowCount(); ++row) {
            const bool checked =
                dropped.contains(QFileInfo(m_pFileList->rowPath(row)).absoluteFilePath());
            m_pFileList->setRowChecked(row, checked);
            any = any || checked;
        }
    }
    // Dropped files whose names are no recordings get no row: the folder is listed only.
    if (any) OnCommand(idc::kAdd);
    return true;
}

}  // namespace kov

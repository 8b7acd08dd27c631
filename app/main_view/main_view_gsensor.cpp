// The G-sensor loading of a freshly opened record: the loader on the progress dialog's worker
// thread, the view waiting in the modal dialog, and the values handed over once it has closed;
// for a record played on into, the chart drawn at once from the walk done ahead.
#include "app/main_view/main_view.h"

#include <QEventLoop>

#include <memory>

#include "features/output/progress_dlg.h"
#include "app/main_view/gsensor_loader.h"
#include "ui/widgets/mirn_chart.h"

namespace kov {

void C_mirn_eye_player_exe_view::RunGSensorLoading() {
    GSensorLoadResult result;
    {
        CProgressDlg dlg(kProgressModeGSensor, this);
        dlg.m_pMainView = this;
        CClientSite* player = &m_player;
        CMirnChart* chart = m_pChart;
        const int32_t gps = m_nGpsFlag;
        dlg.SetWorker([player, chart, gps, &result](CProgressDlg& d) {
            result = LoadGSensorValues(*player, chart, gps,
                                       [&d](unsigned msg, quintptr w, qintptr l) { d.Post(msg, w, l); });
        });
        // The loader takes no input, and a modal loop would drop the clicks and keys that come
        // while it runs (half of a double click on the list leaves its row selected, not
        // played): they wait in the queue until it is done. The dialog stays modal so that
        // nothing else, a close of the window among them, comes through meanwhile.
        dlg.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        QObject::connect(&dlg, &QDialog::finished, &loop, &QEventLoop::quit);
        dlg.show();
        if (dlg.isVisible()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The dialog joins its worker as it goes: the result is complete after this block.
    }
    m_nGpsFlag = result.has_gps;
    if (!result.loaded) return;
    m_gsensorX = std::move(result.x);
    m_gsensorY = std::move(result.y);
    m_gsensorZ = std::move(result.z);
}

void C_mirn_eye_player_exe_view::DrawWalkedGSensor() {
    // The series come from the walk done with the record's preparation: no file is read.
    GSensorLoadResult result = LoadGSensorValues(m_player, m_pChart, 0, [](unsigned, quintptr, qintptr) {});
    m_nGpsFlag = result.has_gps;
    if (!result.loaded) m_pChart->ResetBackground();  // not the curves of the record before
    m_gsensorX = std::move(result.x);
    m_gsensorY = std::move(result.y);
    m_gsensorZ = std::move(result.z);
    m_pChart->update();
}

}  // namespace kov

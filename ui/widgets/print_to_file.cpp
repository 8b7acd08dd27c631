// Printing to a PDF file: the page goes to a temporary file beside the chosen one, which is
// checked (the page finished, the file closed and whole) and only then moved over the chosen
// name. A kill, a full disk or a page that failed leaves the old file as it was.
#include <sys/statvfs.h>

#include <QFile>
#include <QList>
#include <QPrinter>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/temp_file.h"
#include "ui/widgets/print_page.h"

namespace kov {

namespace {

PrintOutcome write_failure(const QString& target, const QString& why) {
    PrintOutcome o;
    o.caption = QStringLiteral("FAILED");
    o.message = QStringLiteral("Cannot write %1\n%2").arg(target, why);
    return o;
}

QString folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return QStringLiteral(".");
    return QFile::decodeName(path.substr(0, slash == 0 ? 1 : slash).c_str());
}

// The printer engine does not report its write errors: a PDF that came out short most likely
// met a full disk, which the folder's free space tells.
QString short_file_reason(const std::string& path, const QString& problem) {
    struct statvfs v {};
    if (::statvfs(QFile::encodeName(folder_of(path)).constData(), &v) == 0 &&
        uint64_t(v.f_bavail) * v.f_frsize < 64 * 1024)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return problem;
}

}  // namespace

QString PdfFileProblem(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return f.errorString();
    const QByteArray d = f.readAll();
    if (d.isEmpty()) return QStringLiteral("the file is empty");
    if (!d.startsWith("%PDF-")) return QStringLiteral("the file has no PDF header");
    const qsizetype eof = d.lastIndexOf("%%EOF");
    if (eof < 0 || !d.mid(eof + 5).trimmed().isEmpty())
        return QStringLiteral("the file ends early (no end-of-file mark)");
    const qsizetype sx = d.lastIndexOf("startxref", eof);
    bool ok = false;
    const qint64 at = sx < 0 ? -1 : d.mid(sx + 9, eof - sx - 9).trimmed().toLongLong(&ok);
    if (!ok || at < 0 || at >= d.size() || !d.mid(at).startsWith("xref"))
        return QStringLiteral("the cross-reference table is not where the trailer says");
    const qsizetype trailer = d.indexOf("trailer", at);
    if (trailer < 0) return QStringLiteral("the file has no trailer");
    const QList<QByteArray> t = d.mid(at + 4, trailer - at - 4).simplified().split(' ');
    // Subsections: FIRST COUNT, then COUNT entries OFFSET GENERATION n|f.
    qsizetype i = 0;
    int objects = 0;
    while (i + 1 < t.size()) {
        bool ok_first = false, ok_count = false;
        const long long first = t[i].toLongLong(&ok_first);
        const long long count = t[i + 1].toLongLong(&ok_count);
        if (!ok_first || !ok_count || count < 0 || i + 2 + 3 * count > t.size())
            return QStringLiteral("the cross-reference table is broken");
        i += 2;
        for (long long k = 0; k < count; ++k, i += 3) {
            if (t[i + 2] != "n") continue;
            const qint64 offset = t[i].toLongLong();
            const QByteArray head = QByteArray::number(first + k) + ' ' +
                                    QByteArray::number(t[i + 1].toInt()) + " obj";
            if (offset <= 0 || offset >= d.size() ||
                !d.mid(offset, head.size() + 8).simplified().startsWith(head))
                return QStringLiteral("object %1 is not where the cross-reference table says")
                    .arg(first + k);
            ++objects;
        }
    }
    if (i != t.size() || objects == 0) return QStringLiteral("the cross-reference table is broken");
    return {};
}

PrintOutcome PrintPage(QPrinter& printer, const PrintPageContent& content,
                       PrintPageLayout* layout) {
    const QString target = printer.outputFileName();
    if (target.isEmpty() || printer.outputFormat() != QPrinter::PdfFormat)
        return PrintPageOnPrinter(printer, content, layout);

    const std::string path = QFile::encodeName(target).toStdString();
    TempFile temp;
    std::string why;
    if (!temp.Create(path, &why)) return write_failure(target, QString::fromLocal8Bit(why.c_str()));
    printer.setOutputFileName(QFile::decodeName(temp.path().c_str()));
    PrintPageLayout placed;
    PrintOutcome outcome = PrintPageOnPrinter(printer, content, &placed);
    const bool engine_error = printer.printerState() == QPrinter::Error;
    printer.setOutputFileName(target);
    if (!outcome.printed) {
        if (outcome.cancelled) return outcome;
        return write_failure(target, outcome.message.section(u'\n', 0, 0));
    }
    if (engine_error) return write_failure(target, QStringLiteral("the printer reported an error"));
    const QString problem = PdfFileProblem(QFile::decodeName(temp.path().c_str()));
    if (!problem.isEmpty()) return write_failure(target, short_file_reason(path, problem));
    if (!temp.CommitReplacing(&why)) return write_failure(target, QString::fromLocal8Bit(why.c_str()));
    if (layout) *layout = placed;
    return outcome;
}

}  // namespace kov

#include "commission/CertificatePdf.h"

#include "TavrinVersion.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace commission {

std::unique_ptr<QCoreApplication> OffscreenApplication(int& argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a session (a bench PC's cron, a container) Qt Gui warns on
  // stderr that it picks a runtime folder itself; a folder of our own, made
  // as the session's would be, keeps the command line's stderr its own.
#ifndef Q_OS_WIN
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/tavrin-runtime-" + QByteArray::number(getuid());
    mkdir(dir.constData(), 0700);
    // Only a real folder of ours that nobody else may enter, never another's or a link.
    struct stat st {};
    if (lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 0777) == 0700)
      qputenv("XDG_RUNTIME_DIR", dir);
  }
#endif
  return std::make_unique<QGuiApplication>(argc, argv);
}

bool WriteCertificatePdf(const QString& path, const BatchInfo& info, const std::vector<QStringList>& rows,
                         QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return fail(QStringLiteral("a PDF needs a graphical application (Qt Gui)"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  QPdfWriter writer(&file);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Portrait);
  writer.setPageMargins(QMarginsF(15, 15, 15, 18), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setTitle(info.batch.isEmpty() ? info.profileName : info.batch);
  writer.setCreator(QStringLiteral("tavrin-tool ") + QStringLiteral(TAVRIN_VERSION));

  QTextDocument doc;
  // Laid out at the writer's resolution: a point on the page is a point in
  // the document, so the type keeps its size (no shrinking to fit).
  doc.documentLayout()->setPaintDevice(&writer);
  QFont base(QStringLiteral("sans-serif"));
  base.setPointSizeF(10);
  doc.setDefaultFont(base);
  doc.setHtml(QString::fromUtf8(ReportHtml(info, ReportColumns(), rows)));
  const QRectF paper = writer.pageLayout().paintRectPixels(writer.resolution());
  // Room below each page's text for its number.
  const qreal footer = writer.resolution() * 0.25;
  doc.setPageSize(QSizeF(paper.width(), paper.height() - footer));
  const int pages = doc.pageCount();

  QPainter painter;
  if (!painter.begin(&writer)) return fail(QStringLiteral("the PDF cannot be drawn"));
  QFont small = base;
  small.setPointSizeF(kCertificateSmallestPt);
  for (int n = 0; n < pages; ++n) {
    if (n > 0) writer.newPage();
    const QRectF slice(0, n * doc.pageSize().height(), doc.pageSize().width(), doc.pageSize().height());
    painter.save();
    painter.translate(0, -slice.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = slice;
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(QFont(small, &writer));
    const QRectF foot(0, paper.height() - footer, paper.width(), footer);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("%1 / %2").arg(n + 1).arg(pages));
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                     QCoreApplication::translate("CommissionReport", "调试证书") + QStringLiteral("  ") + info.batch);
  }
  if (!painter.end()) return fail(QStringLiteral("the PDF cannot be drawn"));
  if (!file.commit()) return fail(file.errorString());
  return true;
}

}  // namespace commission

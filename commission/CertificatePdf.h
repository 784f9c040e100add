#pragma once

// The certificate (ReportHtml) drawn into an A4 PDF with Qt's PDF writer,
// each page numbered "n / m". The only part of commission/ that draws: it
// links Qt Gui, and a program without a window runs it on Qt's offscreen
// platform (EnsureOffscreenGui).

#include "commission/Report.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

#include <vector>

namespace commission {

// Writes the PDF of `rows` (ReportCells) to `path`; false with `error` set.
// Needs a QGuiApplication.
bool WriteCertificatePdf(const QString& path, const BatchInfo& info, const std::vector<QStringList>& rows,
                         QString* error);

// The application of a program without a window that may write a PDF: a
// QGuiApplication on Qt's offscreen platform, whatever display there is.
std::unique_ptr<QCoreApplication> OffscreenApplication(int& argc, char** argv);

// The point size of the smallest type the certificate uses.
inline constexpr qreal kCertificateSmallestPt = 9;

}  // namespace commission

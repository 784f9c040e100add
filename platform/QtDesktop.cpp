/*
 * Shows message boxes in two ways, one that holds its caller until dismissed and one that returns
 * at once, opens addresses through the desktop, and hands out the bundled platform services.
 */
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

void QtMessageBox::Show(const QString& text, const QString& title, bool informationIcon) {
  QMessageBox box(informationIcon ? QMessageBox::Information : QMessageBox::NoIcon,
                  title.isEmpty() ? ApplicationTitle() : title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  // exec() runs a nested event loop, so timers and queued events can fire before Show returns.
  box.exec();
}

void QtMessageBox::Notify(const QString& text, const QString& title, bool informationIcon) {
  auto* box = new QMessageBox(informationIcon ? QMessageBox::Information : QMessageBox::NoIcon,
                              title.isEmpty() ? ApplicationTitle() : title, text, QMessageBox::Ok,
                              QApplication::activeWindow());
  // The box is on the heap because Notify returns while it is still showing; closing it deletes
  // it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  // No nested event loop and no modality: the window and its timers go on.
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void QtShellOpen::Open(const QString& address) { QDesktopServices::openUrl(QUrl::fromUserInput(address)); }

QtPlatform::QtPlatform() = default;

Platform QtPlatform::Services() { return Platform{timers_, ticks_, messages_, settings_, shell_, pump_}; }

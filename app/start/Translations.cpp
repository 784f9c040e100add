/*
 * Settles which interface language applies, then keeps the matching translators installed for as
 * long as a Translations object lives, which needs the application object to exist first.
 */
#include "app/start/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace language {

QString Normalized(const QString& name) {
  const QString n = name.trimmed().toLower();
  return n == kChinese || n == kEnglish ? n : QString();
}

QString Choose(const QString& fromCommandLine, const QString& stored) {
  QString chosen = Normalized(fromCommandLine);
  if (chosen.isEmpty()) chosen = Normalized(stored);
  return chosen.isEmpty() ? kChinese : chosen;
}

}  // namespace language

Translations::Translations(const QString& language, const QStringList& ownDirs) {
  if (language == language::kChinese) {
    // Simplified Chinese, as the window's own texts.
    qtLoaded_ = qt_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                QCoreApplication::installTranslator(&qt_);
    return;
  }
  for (const QString& dir : ownDirs) {
    if (own_.load(QStringLiteral("tavrin_") + language, dir)) {
      ownLoaded_ = QCoreApplication::installTranslator(&own_);
      // The search ends at the first file that loads, even if installing it then fails; ownLoaded_
      // records only the installing, which is what the destructor undoes.
      break;
    }
  }
}

Translations::~Translations() {
  if (qtLoaded_) QCoreApplication::removeTranslator(&qt_);
  if (ownLoaded_) QCoreApplication::removeTranslator(&own_);
}

QStringList OwnTranslationDirs(const QString& applicationDir) {
  return {applicationDir + QStringLiteral("/../share/tavrin-tool/translations"),
          applicationDir + QStringLiteral("/../translations")};
}

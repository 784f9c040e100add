#pragma once

#include "platform/SettingsSchema.h"

#include <QString>
#include <QStringList>
#include <QTranslator>

// The window's languages: "zh", the texts as written in the sources, and
// "en" through tavrin_en.qm. Qt's own texts (the context menus of text
// boxes, the standard dialog buttons) follow the same choice.
namespace language {

inline const QString kChinese = QStringLiteral("zh");
inline const QString kEnglish = QStringLiteral("en");
// Read from section "Config" of the settings store; the tool never writes it.
inline const QString& kSettingsKey = settings_schema::kLanguage;

// "en" or "zh" for a name in any case with blanks around; empty for anything else.
QString Normalized(const QString& name);

// The command line's choice, else the stored one (it may have been edited by
// hand: anything unknown counts as not set), else Chinese.
QString Choose(const QString& fromCommandLine, const QString& stored);

}  // namespace language

// Loads the translations of one language and installs them in the running
// application until destroyed.
class Translations {
 public:
  // ownDirs: where to look for tavrin_<language>.qm, first match wins.
  Translations(const QString& language, const QStringList& ownDirs);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  // Qt's texts in this language are installed (always false for English, Qt's own language).
  bool QtTextsLoaded() const { return qtLoaded_; }
  // Our texts in this language are installed (always false for Chinese, the sources' language).
  bool OwnTextsLoaded() const { return ownLoaded_; }

 private:
  QTranslator qt_;
  QTranslator own_;
  bool qtLoaded_ = false;
  bool ownLoaded_ = false;
};

// Where the program looks for its .qm files: the installed layout beside bin/
// (share/tavrin-tool/translations), then the build folder's translations/.
QStringList OwnTranslationDirs(const QString& applicationDir);

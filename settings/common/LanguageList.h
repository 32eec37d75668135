#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The languages the settings application carries, as both language lists show them: "en"
// first, then the code of every embedded program translation, each under its own name. Also
// the language shown now, the one stored, and the switch to another that both lists make.
namespace LanguageList {

// The application's language codes; only "en" without an application object.
QStringList codes();

// "English" for "en"; for another code, the name its program translation gives for
// "English" in the context "ComputerSettingsPage" (empty when it gives none).
QString displayName(const QString &code);

// The position of the code among codes() (case-sensitive); 0 when it is not there.
int indexOf(const QString &code);

// Appends one item per code, in order, with the display name as text and as user data.
void fill(QComboBox *combo);

// The language the application shows now ("en" before there is an application).
QString currentCode();

// The code stored as the setting "language"; "en" when there is none or it is empty. With
// read, whether the service answered: when it did not, "en" is no more than a default.
QString storedCode(bool *read = nullptr);

// Switches the application to the language of that display name, stores its code as the
// setting "language" and tells the notifier; returns the code ("en" without an application).
// The language is the user's from then on.
QString apply(const QString &name);

} // namespace LanguageList

/*
 * Builds the user description editor as a plain QLineEdit.
 */
#include "UserDescriptionCustomEditor.h"

UserDescriptionCustomEditor::UserDescriptionCustomEditor(QWidget *parent) : QLineEdit(parent) {}

/*
 * Gives the abstract icon its constructor and destructor; all icon behaviour lives in subclasses.
 */
#include "TrayIcon.h"

TrayIcon::TrayIcon(QObject *parent) : QObject(parent) {}

TrayIcon::~TrayIcon() = default;

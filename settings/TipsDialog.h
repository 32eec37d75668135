#pragma once

#include <QDialog>

// The first-run assistant. Its pages come with their own change; until then the sequence
// ends at once.
class TipsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TipsDialog(QWidget *parent = nullptr);

    // The result of the assistant's last dialog.
    int runFirstTimeSequence();
};

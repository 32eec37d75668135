#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>

#include <functional>
#include <memory>

// Answers the next modal dialog of type T, or the next popup menu, from inside its loop: the
// action runs on the first one that becomes active. Another modal dialog that stays the
// active one for a long time (the test waits for the wrong dialog) is closed, so the test
// fails instead of hanging; a dialog that is merely slow, such as a progress dialog on a
// loaded machine, is left alone well beyond any real wait.
class ModalAnswer : public QObject
{
public:
    template <typename T>
    static std::unique_ptr<ModalAnswer> next(std::function<void(T *)> act, int giveUpMs = 60000)
    {
        return std::unique_ptr<ModalAnswer>(new ModalAnswer(
            [act] {
                auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
                if (dialog)
                    act(dialog);
                return dialog != nullptr;
            },
            giveUpMs));
    }

    // The same for the next popup menu, once it is shown.
    static std::unique_ptr<ModalAnswer> menu(std::function<void(QMenu *)> act, int giveUpMs = 60000)
    {
        return std::unique_ptr<ModalAnswer>(new ModalAnswer(
            [act] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu || !menu->isVisible())
                    return false;
                act(menu);
                return true;
            },
            giveUpMs));
    }

    // Clicks the message box's button with this text, after noting the box's texts.
    static std::unique_ptr<ModalAnswer>
    clickButton(const QString &buttonText, QString *title = nullptr, QString *text = nullptr)
    {
        return next<QMessageBox>([buttonText, title, text](QMessageBox *box) {
            if (title)
                *title = box->windowTitle();
            if (text)
                *text = box->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == buttonText) {
                    button->click();
                    return;
                }
            box->reject();
        });
    }

    bool ran() const { return m_ran; }

private:
    ModalAnswer(std::function<bool()> attempt, int giveUpMs)
        : m_attempt(std::move(attempt)), m_giveUpMs(giveUpMs)
    {
        startTimer(10);
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (!m_ran && m_attempt()) {
            m_ran = true;
            killTimer(event->timerId());
            return;
        }
        // The clock runs from the moment the same unanswered dialog was first seen.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_seen) {
            m_seen = modal;
            m_clock.start();
            return;
        }
        if (modal && m_clock.elapsed() > m_giveUpMs) {
            killTimer(event->timerId());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    std::function<bool()> m_attempt;
    int m_giveUpMs;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_clock;
    bool m_ran = false;
};

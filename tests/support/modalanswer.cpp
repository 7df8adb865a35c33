/*
 * Polls for the active modal widget every 10 ms with a timer that deletes itself, giving up after
 * 1000 ticks. On finding a modal, it runs the answer. It reports through QTest::qFail if no modal
 * came or the modal stayed open.
 */
#include "modalanswer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

void whenModal(const std::function<void(QWidget *modal)> &answer)
{
    auto *poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        // Ten seconds at most.
        if (!modal && ++*waited < 1000)
            return;
        poll->stop();
        poll->deleteLater();
        if (!modal) {
            QTest::qFail("no modal window came", __FILE__, __LINE__);
            return;
        }
        answer(modal);
        if (QApplication::activeModalWidget() == modal) {
            QTest::qFail("the modal window stayed open", __FILE__, __LINE__);
            modal->close();
        }
    });
    poll->start(10);
}

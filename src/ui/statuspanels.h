#pragma once

#include <QObject>
#include <QTimer>

#include <array>

class QLabel;
class QStatusBar;
namespace fulltext {
class BackgroundIndexer;
}

// The main window's status bar: three panels (300, 400 and 50 pixels, the third centred).
// The first names the user; the second carries passing notes and the index's progress.
class StatusPanels : public QObject
{
public:
    explicit StatusPanels(QStatusBar *bar);

    void setText(int panel, const QString &text);
    // The same, painted at once: for a word while the window cannot turn to paint it.
    void showNow(int panel, const QString &text);
    QString text(int panel) const;
    // A passing word in the second panel, gone after a while; the index's progress waits
    // meanwhile.
    void showNote(const QString &text, int milliseconds = 5000);
    // Shows the index's progress while it works, and once each reason why this workstation
    // cannot read a file.
    void follow(fulltext::BackgroundIndexer &indexer);

private:
    std::array<QLabel *, 3> m_panels{};
    QTimer m_noteTimer;
};

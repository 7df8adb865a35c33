/*
 * Builds three sunken, fixed-width label panels on the status bar and shares the second between
 * timed notes and the indexer's progress. A single-shot timer clears a note when it runs out;
 * while it runs, progress and recognition updates are dropped rather than written over the note.
 * When a pass ends, panel 1 is cleared only if it still shows a progress text, so a note stays.
 */
#include "ui/statuspanels.h"

#include "formats/recognition.h"
#include "fulltext/backgroundindexer.h"

#include <QLabel>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar *bar)
    : QObject(bar)
{
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(24);
    bar->setSizeGripEnabled(false);
    // Widths for panels 0, 1 and 2 in order; their count must match the three slots of m_panels.
    const int widths[] = {300, 400, 50};
    for (size_t i = 0; i < m_panels.size(); ++i) {
        auto *panel = new QLabel(bar);
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i == 2)
            panel->setAlignment(Qt::AlignCenter);
        bar->addWidget(panel);
        m_panels[i] = panel;
    }
    m_noteTimer.setSingleShot(true);
    // Expiry only clears the note; progress shows again at the indexer's next signal.
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { setText(1, QString()); });
}

void StatusPanels::setText(int panel, const QString &text)
{
    // at() throws std::out_of_range for a panel number outside 0 to 2.
    m_panels.at(size_t(panel))->setText(text);
    // A panel may cut a long text: the whole of it shows when the pointer rests there.
    m_panels.at(size_t(panel))->setToolTip(text);
}

void StatusPanels::showNow(int panel, const QString &text)
{
    setText(panel, text);
    // repaint() paints at once, unlike update(), so the text shows before control returns to the
    // event loop.
    m_panels.at(size_t(panel))->repaint();
}

QString StatusPanels::text(int panel) const
{
    return m_panels.at(size_t(panel))->text();
}

void StatusPanels::showNote(const QString &text, int milliseconds)
{
    setText(1, text);
    m_noteTimer.start(milliseconds);
}

void StatusPanels::follow(fulltext::BackgroundIndexer &indexer)
{
    static const QString working = QStringLiteral("正在建立全文索引");
    connect(&indexer, &fulltext::BackgroundIndexer::progress, this, [this](int done, int total) {
        if (!m_noteTimer.isActive())
            setText(1, done < total ? working + QStringLiteral(" %1/%2").arg(done).arg(total) : QString());
    });
    static const QString recognising = QStringLiteral("正在识别扫描页");
    connect(&indexer, &fulltext::BackgroundIndexer::recognising, this, [this](int page, int pages) {
        if (!m_noteTimer.isActive())
            setText(1, recognising + QStringLiteral(" %1/%2").arg(page).arg(pages)
                           + (pages > formats::MaxRecognisedPages
                                  ? QStringLiteral("（只识别前 %1 页）").arg(formats::MaxRecognisedPages)
                                  : QString()));
    });
    // Said once per reason, for a while.
    connect(&indexer, &fulltext::BackgroundIndexer::cannotRead, this, [this](const QString &why) { showNote(why, 30000); });
    // A pass cut short (a lost connection) does not leave its count behind.
    connect(&indexer, &fulltext::BackgroundIndexer::passEnded, this, [this] {
        if (text(1).startsWith(working) || text(1).startsWith(recognising))
            setText(1, QString());
    });
}

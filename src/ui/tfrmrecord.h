#pragma once

#include "store/recordquery.h"

#include <QDialog>

#include <memory>
#include <vector>

class DialogFolders;
class Prompts;
namespace Ui {
class TfrmRecord;
}

// The record of who did what, newest first a page at a time, narrowed by time, user, act
// and item (with its branch); the rows shown go to a CSV file, and rows older than a date
// are removed for good.
class TfrmRecord : public QDialog
{
public:
    static constexpr int PageRows = 200;

    // `item` (0: none), named `itemTitle`, is the one the item filter offers; `onItem`
    // narrows to it from the start.
    TfrmRecord(store::Database &db, Prompts &prompts, DialogFolders &folders, qint64 item, const QString &itemTitle,
               bool onItem, QWidget *parent = nullptr);
    ~TfrmRecord() override;

private:
    store::RecordFilter filter() const;
    void query();
    void showPage();
    void btnNextClick();
    void btnPreviousClick();
    void btnExportClick();
    void btnPruneClick();
    void showSize();

    std::unique_ptr<Ui::TfrmRecord> m_ui;
    store::Database &m_db;
    Prompts &m_prompts;
    DialogFolders &m_folders;
    qint64 m_item;
    store::RecordFilter m_filter;   // the one the pages show
    std::vector<qint64> m_pageStarts; // the row each page shown so far starts after
    qint64 m_nextStart = 0;           // 0: no page after this one
};

#pragma once

#include "tree/recyclebin.h"

#include <QDialog>

#include <memory>
#include <vector>

class Prompts;
namespace Ui {
class TfrmRecycleBin;
}

// The recycle bin: what was deleted, where it stood, who deleted it and when, and its
// size; "还原" puts the chosen entries back, "彻底删除" and "清空回收站" delete for good
// (the administrator's alone, as is how long the bin keeps an entry).
class TfrmRecycleBin : public QDialog
{
public:
    TfrmRecycleBin(tree::RecycleBin &bin, store::Database &db, Prompts &prompts, bool mayRestore, bool administrator,
                   QWidget *parent = nullptr);
    ~TfrmRecycleBin() override;

    // The key of the last item restored; 0 for none.
    qint64 restoredKey() const { return m_restoredKey; }

private:
    void fill();
    std::vector<qint64> chosen() const;
    void btnRestoreClick();
    void btnPurgeClick();
    void btnEmptyClick();
    void spnDaysChanged(int days);
    void showButtons();

    std::unique_ptr<Ui::TfrmRecycleBin> m_ui;
    tree::RecycleBin &m_bin;
    store::Database &m_db;
    Prompts &m_prompts;
    bool m_mayRestore;
    bool m_administrator;
    qint64 m_restoredKey = 0;
    bool m_askingDays = false;
};

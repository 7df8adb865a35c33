#pragma once

#include "users/documentrights.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFrmPower;
}

// The administrator's window deciding which users see the selected item.
class TFrmPower : public QDialog
{
public:
    // Opens the rights of the workspace's selected item; the caller checks there is one.
    explicit TFrmPower(tree::Workspace &ws, QWidget *parent = nullptr);
    ~TFrmPower() override;

    users::DocumentRights &rights() { return m_rights; }

private:
    void SpeedButton2Click();

    std::unique_ptr<Ui::TFrmPower> m_ui;
    users::DocumentRights m_rights;
};

#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class TAbout;
}

/// The About box: the product's picture, name, version and maker, and two
/// links that the desktop opens.
class TAbout : public QDialog
{
    Q_OBJECT

  public:
    explicit TAbout(QWidget *parent = nullptr);
    ~TAbout() override;

    std::unique_ptr<Ui::TAbout> ui;

    /// Opens the homepage (a bare host name) in the web browser.
    void HotLabel1Click();
    /// Starts an e-mail to the address shown.
    void HotLabel2Click();

  protected:
    void showEvent(QShowEvent *event) override;
};

extern TAbout *About;

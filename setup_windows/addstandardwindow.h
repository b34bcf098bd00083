// The add-standard window: the user picks a strip layout and a CMYK reference profile, sees
// the Lab values the profile gives for the solids and the paper, sets the chart tolerances
// and adds the chart definition built from them to the chart folder.
#pragma once

#include "platform/lcms_kit.h"

#include <QDialog>
#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class addstandardwindow : public QDialog {
public:
    addstandardwindow();
    ~addstandardwindow() override;

    // Operations, in slot order.
    void defaulttolerances_Action();
    void layout_Change();
    void selectprofile_Action();
    void Add_Action();
    void Cancel_Action();
    void Event_Open();
    void updateinfo();

    // Properties.
    float avede = 0.0f;
    double gbdh = 0.0;
    std::unique_ptr<CMProfileMBS> iccprof;
    std::unique_ptr<CMProfileMBS> LabProfile;
    float maxde = 0.0f;
    QString oldchart;
    float paperde = 0.0f;
    float primaryde = 0.0f;
    double primarydh = 0.0;
    std::unique_ptr<CMTransformMBS> transform;

    // Controls.
    QGroupBox* stylebox = nullptr;
    QGroupBox* tolbox = nullptr;
    QLabel* StaticText6 = nullptr;
    QComboBox* layout = nullptr;
    QPushButton* selectprofile = nullptr;
    QLabel* desclabel = nullptr;
    QLineEdit* description = nullptr;
    QLabel* calclabel = nullptr;
    QLabel* profilename = nullptr;
    QLabel* cyanlabel = nullptr;
    QLabel* magentalabel = nullptr;
    QLabel* paperlabel = nullptr;
    QLabel* yellowlabel = nullptr;
    QLabel* blacklabel = nullptr;
    QLabel* cyanlabelL = nullptr;
    QLabel* cyanlabela = nullptr;
    QLabel* cyanlabelb = nullptr;
    QLabel* magentalabell = nullptr;
    QLabel* magentalabela = nullptr;
    QLabel* magentalabelb = nullptr;
    QLabel* paperl = nullptr;
    QLabel* papera = nullptr;
    QLabel* paperb = nullptr;
    QLabel* yellowl = nullptr;
    QLabel* yellowa = nullptr;
    QLabel* yellowb = nullptr;
    QLabel* blackl = nullptr;
    QLabel* blacka = nullptr;
    QLabel* blackb = nullptr;
    QLabel* calclabel1 = nullptr;
    QLabel* primarytollabel = nullptr;
    QLineEdit* primarytol = nullptr;
    QLabel* pdhlabel = nullptr;
    QLineEdit* primarydhtol = nullptr;
    QLabel* averagetollabel = nullptr;
    QLineEdit* averagetol = nullptr;
    QLabel* maxtollabel = nullptr;
    QLineEdit* maxtol = nullptr;
    QLabel* papertollabel = nullptr;
    QLineEdit* papertol = nullptr;
    QLabel* gblabel = nullptr;
    QLineEdit* gbdhtol = nullptr;
    QLabel* defaulttollabel = nullptr;
    QCheckBox* defaulttolerances = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Add = nullptr;

    // The prefix desclabel shows for a layout row tag (letter case ignored); empty when the
    // tag is none of the seven.
    static QString shownPrefix(const QString& tag);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Escape runs Cancel_Action.
    void reject() override;

private:
    // The six tolerance fields with their labels, in the order the window shows them.
    std::array<std::pair<QLineEdit*, QLabel*>, 6> toleranceFields() const;

    bool opened_ = false;
    bool adding_ = false;
};

// The open add-standard window, or a new one in its initial state when none is open.
class addstandardwindow* addstandardwindow();

#pragma once

#include "ui_AbsenteeismPage.h"
#include "ui_AntiviralsPage.h"
#include "ui_MainMenuPage.h"
#include "ui_MichiganPage.h"
#include "ui_ReferencesPage.h"
#include "ui_SheddingProfilePage.h"
#include "ui_TutorialMenuPage.h"
#include "ui_VaccinationPage.h"

#include <QWidget>

// A page that only shows its form: text, images and buttons that the window
// wires to its navigation. Each page is its own type, with its own form.
template <class Form> class FormPage : public QWidget {
public:
    explicit FormPage(QWidget* parent = nullptr) : QWidget(parent) { ui.setupUi(this); }
    Form ui;
};

using MainMenuPage = FormPage<Ui::MainMenuPage>;
using TutorialMenuPage = FormPage<Ui::TutorialMenuPage>;
using VaccinationPage = FormPage<Ui::VaccinationPage>;
using AntiviralsPage = FormPage<Ui::AntiviralsPage>;
using AbsenteeismPage = FormPage<Ui::AbsenteeismPage>;
using SheddingProfilePage = FormPage<Ui::SheddingProfilePage>;
using MichiganPage = FormPage<Ui::MichiganPage>;
using ReferencesPage = FormPage<Ui::ReferencesPage>;

// What the designer asks the user, as a seam: the program answers through
// its own message boxes and file dialogs, tests answer themselves, and the
// default uses Qt's dialogs.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tamsel::report {

class TRepDesignerUi {
public:
    enum class TAnswer { Yes, No, Cancel };
    virtual ~TRepDesignerUi();
    // The template changed: save it before going on?
    virtual TAnswer AskSaveChanges(QWidget* parent, const QString& text) = 0;
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    virtual void ShowInfo(QWidget* parent, const QString& text) = 0;
    // A template file to open; filters as "Caption (*.ext)"; false when cancelled.
    virtual bool ChooseOpenFile(QWidget* parent, const QStringList& filters, QString& fileName) = 0;
    // A picture file for a picture object; false when cancelled.
    virtual bool ChooseImageFile(QWidget* parent, QString& fileName) = 0;
};

class TRepQtDesignerUi : public TRepDesignerUi {
public:
    TAnswer AskSaveChanges(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    void ShowInfo(QWidget* parent, const QString& text) override;
    bool ChooseOpenFile(QWidget* parent, const QStringList& filters, QString& fileName) override;
    bool ChooseImageFile(QWidget* parent, QString& fileName) override;
};

TRepDesignerUi& CurrentRepDesignerUi();
// Installs ui (not owned) and returns the previous one; nullptr restores Qt's.
TRepDesignerUi* SetRepDesignerUi(TRepDesignerUi* ui);

} // namespace tamsel::report

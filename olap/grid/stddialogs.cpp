/*
 * Gives the standard dialogs Russian texts by installing one shared translator while any
 * TRussianDialogTexts guard is alive. Each dialog function creates a guard before showing its
 * dialog, so the toolkit's lookups of captions and labels reach TDialogTranslator, which answers
 * from a table built once from kDialogTexts. A counter shared by all guards lets them nest: the
 * first installs the translator and the last removes it.
 */
#include "olap/grid/stddialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QHash>
#include <QInputDialog>
#include <QTranslator>
#include <memory>

namespace tamsel::olap {

namespace {

// The toolkit's texts (context, then source) and the program's for them.
struct TDialogText {
    const char* context;
    const char* source;
    const char* russian;
};

// Both the plain and the ampersand form of a button text are listed, since the toolkit may ask for
// either; a repeated key would keep the later row.
const TDialogText kDialogTexts[] = {
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "&OK", "OK"},
    {"QPlatformTheme", "Cancel", "Отмена"},
    {"QPlatformTheme", "&Cancel", "Отмена"},
    {"QColorDialog", "Select Color", "Выбор цвета"},
    {"QColorDialog", "&Basic colors", "&Основные цвета"},
    {"QColorDialog", "&Custom colors", "&Дополнительные цвета"},
    {"QColorDialog", "&Add to Custom Colors", "Добавить в &дополнительные цвета"},
    {"QColorDialog", "&Pick Screen Color", "&Взять цвет с экрана"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "Указатель в точке %1, %2\nEsc - отмена"},
    {"QColorDialog", "Hu&e:", "&Тон:"},
    {"QColorDialog", "&Sat:", "&Насыщ.:"},
    {"QColorDialog", "&Val:", "&Ярк.:"},
    {"QColorDialog", "&Red:", "&Красный:"},
    {"QColorDialog", "&Green:", "&Зеленый:"},
    {"QColorDialog", "Bl&ue:", "&Синий:"},
    {"QColorDialog", "A&lpha channel:", "&Прозрачность:"},
    {"QColorDialog", "&HTML:", "&HTML:"},
    {"QFontDialog", "Select Font", "Выбор шрифта"},
    {"QFontDialog", "&Font", "&Шрифт"},
    {"QFontDialog", "Font st&yle", "&Начертание"},
    {"QFontDialog", "&Size", "&Размер"},
    {"QFontDialog", "Effects", "Видоизменение"},
    {"QFontDialog", "Stri&keout", "&Зачеркнутый"},
    {"QFontDialog", "&Underline", "&Подчеркнутый"},
    {"QFontDialog", "Sample", "Образец"},
    {"QFontDialog", "Wr&iting System", "Н&абор символов"},
    {"QFontDatabase", "Normal", "Обычный"},
    {"QFontDatabase", "Bold", "Полужирный"},
    {"QFontDatabase", "Italic", "Курсив"},
    {"QFontDatabase", "Bold Italic", "Полужирный курсив"},
    {"QFontDatabase", "Oblique", "Наклонный"},
    {"QFontDatabase", "Any", "Любой"},
    {"QFontDatabase", "Latin", "Латиница"},
    {"QFontDatabase", "Cyrillic", "Кириллица"},
    {"QFontDatabase", "Greek", "Греческий"},
    {"QFontDatabase", "Symbol", "Символы"},
};

// The NUL between the two parts keeps keys distinct, so context "A" with source "BC" never meets
// context "AB" with source "C".
QString dialogTextKey(const char* context, const char* source) {
    return QString::fromLatin1(context) + QChar(0) + QString::fromUtf8(source);
}

const QHash<QString, QString>& dialogTextTable() {
    // Built on the first lookup only; the static's initialisation runs once even with several
    // threads.
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const TDialogText& x : kDialogTexts)
            h.insert(dialogTextKey(x.context, x.source), QString::fromUtf8(x.russian));
        return h;
    }();
    return t;
}

class TDialogTranslator final : public QTranslator {
public:
    // An empty result means no translation, so the toolkit keeps its own text for anything the
    // table lacks.
    QString translate(const char* context, const char* source, const char*, int) const override {
        return context && source ? TRussianDialogTexts::Text(context, source) : QString();
    }
    bool isEmpty() const override { return false; }
};

// Counts the live guards, whether or not a translator was installed.
int& translatorDepth() {
    static int d = 0;
    return d;
}

std::unique_ptr<TDialogTranslator>& installedTranslator() {
    static std::unique_ptr<TDialogTranslator> t;
    return t;
}

}  // namespace

TRussianDialogTexts::TRussianDialogTexts() {
    // Only the guard that lifts the count from 0 installs, and only when an application object
    // exists; without one, nested guards install nothing until the count falls back to 0.
    if (translatorDepth()++ == 0 && QCoreApplication::instance()) {
        installedTranslator() = std::make_unique<TDialogTranslator>();
        QCoreApplication::installTranslator(installedTranslator().get());
    }
}

TRussianDialogTexts::~TRussianDialogTexts() {
    // The last guard removes the translator; the null check covers a first guard that installed
    // none.
    if (--translatorDepth() == 0 && installedTranslator()) {
        QCoreApplication::removeTranslator(installedTranslator().get());
        installedTranslator().reset();
    }
}

// Unknown pairs give an empty QString from value().
QString TRussianDialogTexts::Text(const char* context, const char* source) {
    return dialogTextTable().value(dialogTextKey(context, source));
}

bool InputQueryText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) {
    // The guard spans exec(), so every text the dialog loads while shown is translated.
    TRussianDialogTexts texts;
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    // On cancel, text keeps its value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.textValue();
    return true;
}

bool ChooseColor(QWidget* parent, QColor& color) {
    TRussianDialogTexts texts;
    // The toolkit's own dialog: a desktop's native one would bring its own
    // language.
    const QColor chosen = QColorDialog::getColor(color, parent, QString(), QColorDialog::DontUseNativeDialog);
    // getColor returns an invalid colour when cancelled, leaving color unchanged.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

bool ChooseFont(QWidget* parent, QFont& font) {
    TRussianDialogTexts texts;
    bool ok = false;
    // ok is true only on acceptance; otherwise font keeps its value.
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString(), QFontDialog::DontUseNativeDialog);
    if (ok)
        font = chosen;
    return ok;
}

}  // namespace tamsel::olap

/*
 * Builds the inspector's property list for the selected view, band, non-visual object, page or
 * report, as TRepDesignProp entries whose getters and setters capture references to the selected
 * object's fields. Setters parse the typed text first and assign only when it reads, so a refused
 * value throws ERepError and leaves the field as it was. Each list is valid only while the objects
 * it refers to live, and is built again by a new call to RepDesignProps. Non-visual objects get
 * their properties from DeclareProps and are read and written by name through GetProp and SetProp.
 */
#include "platform/reportdesign/repdesignprops.h"

#include "base/numbertext.h"
#include "platform/report/repcommon.h"
#include "platform/report/repformat.h"

#include <QRegularExpression>
#include <cmath>

namespace tamsel::report {

namespace {

using TKind = TRepDesignProp::TKind;

QString numberText(double v) { return NumberToText(v); }

// A number typed into the property list: with a point, as the list shows
// it (a point is always its decimal point), or with the system's decimal
// separator (base/numbertext.h).
double parseNumber(const QString& text, double min, double max) {
    // Unreadable text becomes NaN, so it fails the same finiteness test as infinities; the bounds
    // are inclusive, e.g. with 0 and 1000, "1000" passes and "-1" throws.
    const double d = base::ReadPointNumber(text).value_or(std::nan(""));
    if (!std::isfinite(d) || d < min || d > max)
        throw ERepError(QStringLiteral("\"%1\" не число от %2 до %3")
                            .arg(text, numberText(min), numberText(max)));
    return d;
}

bool parseBool(const QString& text) {
    // Case and surrounding blanks are ignored: " true " reads as true; anything else throws.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE"))
        return true;
    if (t == QLatin1String("FALSE"))
        return false;
    throw ERepError(QStringLiteral("\"%1\" не True и не False").arg(text));
}

QString boolText(bool b) { return b ? kRepTrue : kRepFalse; }

QRgb parseColor(const QString& text) {
    QRgb c = 0;
    if (!ColorFromText(text.trimmed(), c))
        throw ERepError(QStringLiteral("\"%1\" не цвет (#rrggbb или none)").arg(text));
    return c;
}

int parseSides(const QString& text) {
    int sides = 0;
    // Words split on blanks or commas and are OR-ed together, so "left, top" gives frLeft | frTop,
    // repeats change nothing, and empty text gives 0, no sides.
    for (const QString& s : text.toLower().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("left")) sides |= frLeft;
        else if (s == QLatin1String("top")) sides |= frTop;
        else if (s == QLatin1String("right")) sides |= frRight;
        else if (s == QLatin1String("bottom")) sides |= frBottom;
        else if (s == QLatin1String("all")) sides |= frAll;
        else throw ERepError(QStringLiteral("\"%1\" не сторона рамки (left, top, right, bottom, all)").arg(s));
    }
    return sides;
}

// A property backed by a member: text, number, Boolean or colour.
TRepDesignProp textProp(const QString& name, QString& field) {
    // The lambdas capture the field by reference, so the property reads and writes the object
    // itself, not a copy.
    return {name, TKind::Text, {}, [&field] { return field; }, [&field](const QString& v) { field = v; }, {}};
}
// The default range is plus or minus kMaxUnits; callers narrow it, e.g. to 0 for sizes and
// margins.
TRepDesignProp numberProp(const QString& name, double& field, double min = -kMaxUnits, double max = kMaxUnits) {
    return {name, TKind::Number, {}, [&field] { return numberText(field); },
            [&field, min, max](const QString& v) { field = parseNumber(v, min, max); }, {}};
}
TRepDesignProp boolProp(const QString& name, bool& field) {
    return {name, TKind::Boolean, {kRepFalse, kRepTrue}, [&field] { return boolText(field); },
            [&field](const QString& v) { field = parseBool(v); }, {}};
}
TRepDesignProp colorProp(const QString& name, QRgb& field) {
    return {name, TKind::Text, {}, [&field] { return ColorToText(field); },
            [&field](const QString& v) { field = parseColor(v); }, {}};
}

// Object names must stay unique in the report: expressions find objects by name.
void rename(TRepReport& report, QString& field, const QString& value) {
    // The stored name is the trimmed text, and a blank or empty name is refused.
    const QString name = value.trimmed();
    if (name.isEmpty())
        throw ERepError(QStringLiteral("У объекта должно быть имя"));
    // A change of case only, e.g. "memo1" to "Memo1", skips the lookup, since the object itself
    // would be found; any other new name is checked against views, bands and dialog objects.
    if (name.compare(field, Qt::CaseInsensitive) != 0 &&
        (report.FindView(name) || report.FindBand(name) || report.FindDialogObject(name)))
        throw ERepError(QStringLiteral("Имя %1 уже занято в отчете").arg(name));
    field = name;
}

void addFrame(QList<TRepDesignProp>& props, TRepView& v) {
    props << colorProp(QStringLiteral("FillColor"), v.FillColor)
          << TRepDesignProp{QStringLiteral("FrameSides"), TKind::Text, {}, [&v] { return FrameSidesText(v.Frame.Sides); },
                            [&v](const QString& t) { v.Frame.Sides = parseSides(t); }, {}}
          << colorProp(QStringLiteral("FrameColor"), v.Frame.Color)
          << numberProp(QStringLiteral("FrameWidth"), v.Frame.Width, 0, 1000);
}

QList<TRepDesignProp> viewProps(TRepReport& report, TRepView& v, const TRepDesignPropHooks& hooks) {
    QList<TRepDesignProp> props;
    props << TRepDesignProp{QStringLiteral("Name"), TKind::Text, {}, [&v] { return v.Name; },
                            [&report, &v](const QString& t) { rename(report, v.Name, t); }, {}};
    // A line's width and height may be negative, so they get the full negative range; every other
    // view keeps them at 0 or above.
    const bool line = v.Kind() == TRepViewKind::Line;
    props << numberProp(QStringLiteral("Left"), v.Left) << numberProp(QStringLiteral("Top"), v.Top)
          << numberProp(QStringLiteral("Width"), v.Width, line ? -kMaxUnits : 0)
          << numberProp(QStringLiteral("Height"), v.Height, line ? -kMaxUnits : 0)
          << boolProp(QStringLiteral("Visible"), v.Visible);
    switch (v.Kind()) {
    case TRepViewKind::Memo: {
        auto& m = static_cast<TRepMemoView&>(v);
        props << TRepDesignProp{QStringLiteral("Text"), TKind::Editor, {}, [&m] { return m.Text; },
                                [&m](const QString& t) { m.Text = t; },
                                [&m, hooks] {
                                    if (hooks.EditMemoText)
                                        hooks.EditMemoText(m);
                                }};
        props << textProp(QStringLiteral("FontName"), m.Font.Family)
              << numberProp(QStringLiteral("FontSize"), m.Font.Size, 0.5, 1000)
              << boolProp(QStringLiteral("FontBold"), m.Font.Bold) << boolProp(QStringLiteral("FontItalic"), m.Font.Italic)
              << boolProp(QStringLiteral("FontUnderline"), m.Font.Underline)
              << boolProp(QStringLiteral("FontStrikeOut"), m.Font.StrikeOut)
              << colorProp(QStringLiteral("FontColor"), m.Font.Color);
        const QStringList h = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"),
                               QStringLiteral("justify")};
        const QStringList va = {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};
        // The alignment value is its position in the list: HAlign "center" is 2, VAlign "center"
        // is 1; the setter trims and lowercases, so " Center" is accepted.
        props << TRepDesignProp{QStringLiteral("HAlign"), TKind::Choice, h, [&m, h] { return h.at(int(m.HAlign)); },
                                [&m, h](const QString& t) {
                                    const int i = int(h.indexOf(t.trimmed().toLower()));
                                    if (i < 0)
                                        throw ERepError(QStringLiteral("Неизвестное выравнивание \"%1\"").arg(t));
                                    m.HAlign = TRepHAlign(i);
                                },
                                {}}
              << TRepDesignProp{QStringLiteral("VAlign"), TKind::Choice, va, [&m, va] { return va.at(int(m.VAlign)); },
                                [&m, va](const QString& t) {
                                    const int i = int(va.indexOf(t.trimmed().toLower()));
                                    if (i < 0)
                                        throw ERepError(QStringLiteral("Неизвестное выравнивание \"%1\"").arg(t));
                                    m.VAlign = TRepVAlign(i);
                                },
                                {}}
              << boolProp(QStringLiteral("WordWrap"), m.WordWrap) << boolProp(QStringLiteral("Stretch"), m.Stretch);
        addFrame(props, v);
        break;
    }
    case TRepViewKind::Line:
        // A line keeps its colour and width in the frame fields, so it shows them under its own
        // names and has no fill or sides.
        props << colorProp(QStringLiteral("Color"), v.Frame.Color)
              << numberProp(QStringLiteral("LineWidth"), v.Frame.Width, 0, 1000);
        break;
    case TRepViewKind::Rect:
        addFrame(props, v);
        break;
    case TRepViewKind::Picture: {
        auto& pic = static_cast<TRepPictureView&>(v);
        props << TRepDesignProp{QStringLiteral("Picture"), TKind::Editor, {},
                                [&pic] {
                                    // With no image data the value is empty; otherwise it shows
                                    // the image's size in pixels, e.g. "640 x 480". There is no
                                    // setter: the picture changes only through the ChooseImage
                                    // button.
                                    return pic.ImageData.isEmpty()
                                               ? QString()
                                               : QStringLiteral("%1 x %2").arg(pic.Image().width()).arg(pic.Image().height());
                                },
                                {},
                                [&pic, hooks] {
                                    if (hooks.ChooseImage)
                                        hooks.ChooseImage(pic);
                                }}
              << boolProp(QStringLiteral("Stretch"), pic.Stretch) << boolProp(QStringLiteral("KeepAspect"), pic.KeepAspect)
              << boolProp(QStringLiteral("Center"), pic.Center);
        addFrame(props, v);
        break;
    }
    case TRepViewKind::CheckBox: {
        auto& c = static_cast<TRepCheckBoxView&>(v);
        props << textProp(QStringLiteral("Expression"), c.Expression) << boolProp(QStringLiteral("Checked"), c.Checked)
              << colorProp(QStringLiteral("CheckColor"), c.CheckColor);
        addFrame(props, v);
        break;
    }
    }
    return props;
}

QList<TRepDesignProp> bandProps(TRepReport& report, TRepBand& b) {
    // Band types by the names users read; the document's names are taken too.
    QStringList types;
    // The captions run from ReportTitle to GroupFooter, and the setter turns a caption's position
    // back into the band type.
    for (int t = int(TRepBandType::ReportTitle); t <= int(TRepBandType::GroupFooter); ++t)
        types << BandTypeCaption(TRepBandType(t));
    QStringList dataSets = report.DataSetNames();
    // The leading empty entry lets a band be bound to no dataset; the choice is editable, so a
    // name not listed is kept as typed, trimmed.
    dataSets.prepend(QString());
    QList<TRepDesignProp> props;
    props << TRepDesignProp{QStringLiteral("Name"), TKind::Text, {}, [&b] { return b.Name; },
                            [&report, &b](const QString& t) { rename(report, b.Name, t); }, {}}
          << TRepDesignProp{QStringLiteral("Type"), TKind::Choice, types, [&b] { return BandTypeCaption(b.Type); },
                            [&b, types](const QString& t) {
                                // A caption is tried first, then the document's name through
                                // BandTypeFromName; only text that is neither throws.
                                const int i = int(types.indexOf(t.trimmed()));
                                if (i >= 0)
                                    b.Type = TRepBandType(i);
                                else if (!BandTypeFromName(t.trimmed(), b.Type))
                                    throw ERepError(QStringLiteral("Неизвестный тип бэнда \"%1\"").arg(t));
                            },
                            {}}
          << numberProp(QStringLiteral("Top"), b.Top) << numberProp(QStringLiteral("Height"), b.Height, 0)
          << TRepDesignProp{QStringLiteral("DataSet"), TKind::EditableChoice, dataSets, [&b] { return b.DataSet; },
                            [&b](const QString& t) { b.DataSet = t.trimmed(); }, {}}
          << textProp(QStringLiteral("Condition"), b.Condition);
    // RepeatHeader and KeepWithData are offered only for header bands, per IsHeaderBand.
    if (IsHeaderBand(b.Type))
        props << boolProp(QStringLiteral("RepeatHeader"), b.RepeatHeader)
              << boolProp(QStringLiteral("KeepWithData"), b.KeepWithData);
    return props;
}

QList<TRepDesignProp> pageProps(TRepPage& p) {
    const QStringList orientations = {QStringLiteral("portrait"), QStringLiteral("landscape")};
    QList<TRepDesignProp> props;
    // Paper sizes must be at least 1, margins at least 0; the page name is set as typed, without
    // the uniqueness check that views and bands get.
    props << textProp(QStringLiteral("Name"), p.Name) << textProp(QStringLiteral("Paper"), p.Paper)
          << numberProp(QStringLiteral("PaperWidth"), p.PaperWidth, 1) << numberProp(QStringLiteral("PaperHeight"), p.PaperHeight, 1)
          << TRepDesignProp{QStringLiteral("Orientation"), TKind::Choice, orientations,
                            [&p, orientations] { return orientations.at(int(p.Orientation)); },
                            [&p, orientations](const QString& t) {
                                const int i = int(orientations.indexOf(t.trimmed().toLower()));
                                if (i < 0)
                                    throw ERepError(QStringLiteral("Неизвестная ориентация \"%1\"").arg(t));
                                p.Orientation = TRepOrientation(i);
                            },
                            {}}
          << numberProp(QStringLiteral("LeftMargin"), p.LeftMargin, 0)
          << numberProp(QStringLiteral("TopMargin"), p.TopMargin, 0)
          << numberProp(QStringLiteral("RightMargin"), p.RightMargin, 0)
          << numberProp(QStringLiteral("BottomMargin"), p.BottomMargin, 0);
    return props;
}

QList<TRepDesignProp> reportProps(TRepReport& r) {
    QList<TRepDesignProp> props;
    props << textProp(QStringLiteral("Title"), r.Title)
          << TRepDesignProp{QStringLiteral("Copies"), TKind::Number, {}, [&r] { return QString::number(r.Copies); },
                            [&r](const QString& t) { r.Copies = int(parseNumber(t, 1, 999)); }, {}};
    return props;
}

QString valueText(const QVariant& v) {
    // Booleans show as True and False, the texts the Boolean setters read back; a null value shows
    // as empty text.
    if (v.typeId() == QMetaType::Bool)
        return boolText(v.toBool());
    return v.isNull() ? QString() : RepValueToText(v);
}

QList<TRepDesignProp> objectProps(TRepNonVisualObject& o) {
    QList<TRepDesignProp> props;
    QList<TRepPropDecl> decls;
    o.DeclareProps(decls);
    for (const TRepPropDecl& d : decls) {
        const QString name = d.Name;
        TRepDesignProp p;
        p.Name = name;
        // A getter that throws shows its error in parentheses instead, so one bad property does
        // not stop the whole list from showing.
        p.Get = [&o, name] {
            try {
                return valueText(o.GetProp(name));
            } catch (const std::exception& e) {
                return QStringLiteral("(%1)").arg(ErrorText(e));
            }
        };
        switch (d.Kind) {
        case TRepPropKind::Boolean:
            p.Kind = TKind::Boolean;
            p.Choices = {kRepFalse, kRepTrue};
            p.Set = [&o, name](const QString& t) { o.SetProp(name, parseBool(t)); };
            break;
        case TRepPropKind::String:
            p.Kind = TKind::Text;
            p.Set = [&o, name](const QString& t) { o.SetProp(name, t); };
            break;
        case TRepPropKind::Enumeration:
            p.Choices = d.Values;
            // Without codes the values are only suggestions and the typed text is stored as it is.
            if (d.Codes.isEmpty()) {
                p.Kind = TKind::EditableChoice;
                p.Set = [&o, name](const QString& t) { o.SetProp(name, t); };
            } else {
                // The texts stand for the codes the object reads and writes.
                const QStringList texts = d.Values;
                const QVariantList codes = d.Codes;
                p.Kind = TKind::Choice;
                // The getter maps a code back to its text by position, using only as many pairs as
                // both lists have; a value with no code among them shows as its plain text.
                p.Get = [&o, name, texts, codes] {
                    const QVariant v = o.GetProp(name);
                    for (int i = 0; i < codes.size() && i < texts.size(); ++i)
                        if (codes.at(i) == v)
                            return texts.at(i);
                    return valueText(v);
                };
                p.Set = [&o, name, texts, codes](const QString& t) {
                    // Unlike the view and page choices, the text must match an offered value
                    // exactly, without trimming or case folding.
                    const int i = int(texts.indexOf(t));
                    if (i < 0 || i >= codes.size())
                        throw ERepError(QStringLiteral("\"%1\" нет среди предложенных значений").arg(t));
                    o.SetProp(name, codes.at(i));
                };
            }
            break;
        case TRepPropKind::Editor:
            p.Kind = TKind::Editor;
            // The value column shows a fixed placeholder; the property is changed only through its
            // button.
            p.Get = [] { return QStringLiteral("(...)"); };
            // The class's editor for the property, else its double-click.
            p.Edit = [&o, name] {
                // EditProperty returning false means the class has no editor for that property, so
                // the object's general designer editor runs instead.
                if (!o.EditProperty(name))
                    o.DesignerEdit();
            };
            break;
        case TRepPropKind::Untyped:
            // An untyped property gets no setter, so it can be read but not typed into.
            p.Kind = TKind::ReadOnly;
            break;
        }
        // A property called Name, in any case and of any kind, gets this setter instead, so a
        // non-visual object's new name passes the same uniqueness check as views and bands when
        // the object belongs to a report.
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            p.Set = [&o](const QString& t) {
                QString n = o.Name;
                if (TRepReport* r = o.Report())
                    rename(*r, n, t);
                o.SetProp(QStringLiteral("Name"), n.trimmed());
            };
        props << p;
    }
    return props;
}

} // namespace

QList<TRepDesignProp> RepDesignProps(TRepReport& report, TRepPage* page, const TRepDesignSelection& s,
                                     const TRepDesignPropHooks& hooks) {
    switch (s.Kind) {
    case TRepDesignSelection::TKind::View: return viewProps(report, *s.View, hooks);
    case TRepDesignSelection::TKind::Band: return bandProps(report, *s.Band);
    case TRepDesignSelection::TKind::DialogObject: return objectProps(*s.Object);
    case TRepDesignSelection::TKind::None: break;
    }
    // With nothing selected the page shown supplies the list; on the dialog page, where page is
    // null, the report's own properties are shown.
    return page ? pageProps(*page) : reportProps(report);
}

} // namespace tamsel::report

// The recording print-form sample: two classes, "MxDornal.Dornal" (graphic)
// and "MxDornal.DornalTx" (text), that behave towards the program as a
// print-form engine does and write down every call the program makes.
//
// - Every GetProp, SetProp and RunMethod is recorded as a line "get NAME",
//   "set NAME=VALUE" or "run NAME"; properties keep what was set and answer
//   it (ISTXTREP answers "TRUE" for the text class).
// - Properties starting "TEST." steer the sample and are not recorded:
//   TEST.LOG reads the record (lines joined by "\n"), TEST.REQUESTS holds
//   requests to send the program while PREVIEW or DESIGN runs, one per
//   line, each "REQUEST|PAR0|PAR1|PAR2" (the parameters go into
//   FUNCTION.PAR0..2 first). The method TEST.CLEAR empties the record and
//   TEST.SEND sends the requests at once.
// - A request is sent as the program's callback with the request text.
#include "plugins/tamselplugin.h"

#include <QMap>

namespace {

using tamsel::plugin::TMxPluginObject;

class TRecordingEngine : public TMxPluginObject {
public:
    explicit TRecordingEngine(bool text) : text_(text) {}

    QString GetProp(const QString& name) override {
        if (name == QLatin1String("TEST.LOG"))
            return log_.join(QLatin1Char('\n'));
        if (name.startsWith(QLatin1String("TEST.")))
            return props_.value(name);
        log_ << QStringLiteral("get ") + name;
        if (name == QLatin1String("ISTXTREP") && !props_.contains(name))
            return text_ ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return props_.value(name);
    }

    void SetProp(const QString& name, const QString& value) override {
        if (!name.startsWith(QLatin1String("TEST.")))
            log_ << QStringLiteral("set ") + name + QLatin1Char('=') + value;
        props_.insert(name, value);
    }

    bool RunMethod(const QString& name) override {
        if (name == QLatin1String("TEST.CLEAR")) {
            log_.clear();
            return true;
        }
        if (name == QLatin1String("TEST.SEND")) {
            sendRequests();
            return true;
        }
        log_ << QStringLiteral("run ") + name;
        if (name == QLatin1String("PREVIEW") || name == QLatin1String("DESIGN"))
            sendRequests();
        return true;
    }

private:
    void sendRequests() {
        const QStringList requests = props_.value(QStringLiteral("TEST.REQUESTS")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : requests) {
            const QStringList parts = line.split(QLatin1Char('|'));
            for (int i = 1; i < parts.size() && i <= 3; ++i)
                props_.insert(QStringLiteral("FUNCTION.PAR") + QString::number(i - 1), parts.at(i));
            CallScript(parts.at(0));
        }
    }

    bool text_;
    QMap<QString, QString> props_;
    QStringList log_;
};

class TPrintFormSamplePackage : public QObject, public tamsel::plugin::TMxPluginPackage {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TAMSEL_PLUGIN_PACKAGE_IID)
    Q_INTERFACES(tamsel::plugin::TMxPluginPackage)

public:
    QStringList PluginClassNames() const override {
        return {QStringLiteral("MxDornal.Dornal"), QStringLiteral("MxDornal.DornalTx")};
    }

    TMxPluginObject* CreatePluginObject(const QString& pluginName) override {
        const QString n = pluginName.trimmed().toUpper();
        if (n == QLatin1String("MXDORNAL.DORNAL"))
            return new TRecordingEngine(false);
        if (n == QLatin1String("MXDORNAL.DORNALTX"))
            return new TRecordingEngine(true);
        return nullptr;
    }
};

} // namespace

#include "printformsample.moc"

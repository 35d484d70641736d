// Random scripts for the differential tests of the interpreter: programs
// over globals of every simple kind, arrays, records, Variants, two classes
// and a hierarchy of five (hierarchy_generator.h), with
// procedures, methods, properties, loops, WITH, CASE, TRY, BREAK, CONTINUE
// and EXIT, that repeat their statements (so that a second run of the same
// tokens can take another path through the engine than the first) and run
// into run-time errors, caught or not, and into errors hidden in branches
// that run only sometimes.
//
// Every choice comes from a TChoiceSource, so a seed or a fuzzer's bytes
// decide the whole text.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <random>

namespace tamsel::engine::test {

class TChoiceSource {
public:
    virtual ~TChoiceSource() = default;
    // A number below bound (bound > 0).
    virtual quint32 Next(quint32 bound) = 0;
};

class TSeededChoices : public TChoiceSource {
public:
    explicit TSeededChoices(quint32 seed) : random_(seed) {}
    quint32 Next(quint32 bound) override { return quint32(random_() % bound); }

private:
    std::mt19937 random_;
};

// Reads the choices from bytes; once they run out, every choice is 0.
class TByteChoices : public TChoiceSource {
public:
    TByteChoices(const quint8* data, size_t size) : data_(data), size_(size) {}
    quint32 Next(quint32 bound) override;

private:
    const quint8* data_;
    size_t size_;
    size_t at_ = 0;
};

// What a part of the generator chooses with, from its source of choices.
class TChooser {
protected:
    explicit TChooser(TChoiceSource& c) : c_(c) {}
    quint32 pick(quint32 n) { return c_.Next(n); }
    bool chance(quint32 percent) { return pick(100) < percent; }
    QString oneOf(const QStringList& list) { return list[qsizetype(pick(quint32(list.size())))]; }

    TChoiceSource& c_;
};

QString GenerateScript(TChoiceSource& choices);

} // namespace tamsel::engine::test

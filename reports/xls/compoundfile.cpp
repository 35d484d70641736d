/*
 * Wraps one byte stream in a compound file using libgsf. An MSOLE outfile writes into a memory
 * output, the stream is its single child, and the finished bytes are then copied to the device.
 * Each GObject is held by a GRef, so every exit, thrown failures included, drops its reference.
 */
#include "reports/xls/compoundfile.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

#include <stdexcept>
#include <string>

namespace tamsel::reports::xls {

namespace {

// Owns one GObject reference.
template <typename T> struct GRef {
    T* p = nullptr;
    explicit GRef(T* object) : p(object) {}
    ~GRef() {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

// The message names the step that failed and adds the output's GError text when there is one.
[[noreturn]] void fail(const char* step, GsfOutput* output) {
    std::string message = std::string("compound file: ") + step + " failed";
    if (const GError* error = output ? gsf_output_error(output) : nullptr)
        message += std::string(": ") + error->message;
    throw std::runtime_error(message);
}

} // namespace

void WriteCompoundFile(const QString& streamName, const char* stream, size_t size,
                       QIODevice& out) {
    GRef<GsfOutput> sink(gsf_output_memory_new());
    GRef<GsfOutfile> root(gsf_outfile_msole_new(sink.p));
    if (!root.p)
        fail("creating the storage", sink.p);
    GRef<GsfOutput> child(gsf_outfile_new_child(root.p, streamName.toUtf8().constData(), FALSE));
    if (!child.p)
        fail("creating the stream", GSF_OUTPUT(root.p));
    if (!gsf_output_write(child.p, size, reinterpret_cast<const guint8*>(stream)))
        fail("writing the stream", child.p);
    // The child is closed before the root. The sink's bytes are read only after the root is
    // closed, because that close writes the directory.
    if (!gsf_output_close(child.p))
        fail("closing the stream", child.p);
    // Closing the root writes the directory and closes the sink.
    if (!gsf_output_close(GSF_OUTPUT(root.p)))
        fail("closing the storage", GSF_OUTPUT(root.p));
    const qint64 length = gsf_output_size(sink.p);
    const char* bytes =
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p)));
    if (out.write(bytes, length) != length)
        throw std::runtime_error(out.errorString().toStdString());
}

} // namespace tamsel::reports::xls

/*
 * Builds an OLE2 compound file through libgsf. A stdio sink is opened on the path, an MSOLE
 * outfile wraps it, and each (name, bytes) pair becomes a child stream that is written and closed
 * in order. A failure only clears ok, so every object is still closed and unreferenced before a
 * single runtime_error is thrown.
 */
#include "compoundfile.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

#include <stdexcept>

namespace fixtures {

void writeStorage(const std::string &compoundPath, const std::vector<std::pair<std::string, std::string>> &streams)
{
    GError *error = nullptr;
    GsfOutput *sink = gsf_output_stdio_new(compoundPath.c_str(), &error);
    if (!sink) {
        g_clear_error(&error);
        throw std::runtime_error("cannot write " + compoundPath);
    }
    GsfOutfile *storage = gsf_outfile_msole_new(sink);
    bool ok = storage != nullptr;
    for (const auto &[name, bytes] : streams) {
        if (!ok)
            break;
        GsfOutput *stream = gsf_outfile_new_child(storage, name.c_str(), FALSE);
        ok = stream && (bytes.empty() || gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8 *>(bytes.data())));
        // The stream is closed even after a failed write, and ok stays false if either step
        // failed.
        ok = stream && gsf_output_close(stream) && ok;
        if (stream)
            g_object_unref(stream);
    }
    if (storage) {
        ok = gsf_output_close(GSF_OUTPUT(storage)) && ok;
        g_object_unref(storage);
    }
    // The sink is closed here only if it is still open, so it is never closed twice.
    if (!gsf_output_is_closed(sink))
        ok = gsf_output_close(sink) && ok;
    g_object_unref(sink);
    if (!ok)
        throw std::runtime_error("cannot write " + compoundPath);
}

}

/*
 * Turns a run's header and events into lines of demo text and sends them to a file or to a string
 * in memory. Put makes that choice for every line, and drops the line when neither is open, so
 * Open or OpenInMemory has to come before WriteHeader and Write. File text gathers in m_pending
 * until a Time event, a call of Flush or Close writes it out.
 */
#include "platform/demo_writer.h"

#include "platform/platform.h"

#include <cstdio>

namespace platform {

namespace {

// A device that failed with code 5 becomes "failed 5"; the code of a working one is left out.
std::string DeviceText(const DemoDevice& device) {
    return device.working ? std::string("ok") : "failed " + std::to_string(device.code);
}

}  // namespace

CDemoWriter::~CDemoWriter() { Close(); }

bool CDemoWriter::Open(const std::string& path, std::string& error) {
    Close();
    m_file = std::fopen(path.c_str(), "w");
    m_path = path;
    if (m_file == nullptr) {
        error = path + ": cannot write the demo";
        return false;
    }
    return true;
}

void CDemoWriter::OpenInMemory() {
    Close();
    m_inMemory = true;
}

void CDemoWriter::WriteHeader(const DemoHeader& header) { Put(FormatHeader(header)); }

void CDemoWriter::Write(const ScriptEvent& event) {
    Put(FormatScriptEvent(event) + '\n');
    // The time line sends its frame's gathered events to the file with it.
    if (event.kind == ScriptEventKind::Time) Flush();
}

void CDemoWriter::Flush() {
    if (m_file == nullptr) return;
    // One write of whole lines: a run cut short between two frames leaves no line cut in two.
    const bool written = (m_pending.empty() || std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) ==
                                                   m_pending.size()) &&
                         std::fflush(m_file) == 0;
    // Emptied even after a failed write: those lines are lost, but the buffer cannot grow without
    // end. Later flushes still try, while m_failed keeps the report to one for each opened file.
    m_pending.clear();
    if (!written && !m_failed) {
        m_failed = true;
        ReportOutputFailure("--record " + m_path + ": cannot write the demo");
    }
}

void CDemoWriter::Close() {
    if (m_file != nullptr) {
        Flush();
        std::fclose(m_file);
    }
    m_file = nullptr;
    m_inMemory = false;
    m_failed = false;
    // The in-memory text goes too, so it must be read before Close or another Open.
    m_text.clear();
    m_pending.clear();
}

void CDemoWriter::Put(const std::string& line) {
    if (m_file != nullptr)
        m_pending += line;
    else if (m_inMemory)
        m_text += line;
}

std::string CDemoWriter::FormatHeader(const DemoHeader& h) {
    std::string text = std::string(DemoHeader::kFormatName) + ' ' + std::to_string(h.formatVersion) + '\n';
    text +=
        "# A recorded run: this header, then \"FRAME WHAT ...\" lines as in --input scripts. The events\n"
        "# of a frame are those handled in the message pass before it; \"FRAME time MS\" is the frame's\n"
        "# elapsed time as the frame loop measured it, before the 250 ms cap.\n";
    text += "program " + h.program + '\n';
    text += "seed " + std::to_string(h.seed) + '\n';
    text += "display " + DeviceText(h.display) + '\n';
    text += "input " + DeviceText(h.input) + '\n';
    text += "sound " + DeviceText(h.sound) + '\n';
    text += "mode " + h.mode + '\n';
    if (h.start != 1) text += "start " + std::to_string(h.start) + '\n';
    if (h.mouseSpeed != 1.0) {
        char speed[40];
        std::snprintf(speed, sizeof speed, "%.17g", h.mouseSpeed);  // reads back exactly
        text += "mouse-speed " + std::string(speed) + '\n';
    }
    for (const DemoHiScore& entry : h.hiScores) {
        text += "hiscore " + std::to_string(entry.score);
        // An entry without a name ends after its score, with no trailing space.
        if (!entry.name.empty()) text += ' ' + EncodeName(entry.name);
        text += '\n';
    }
    return text;
}

std::string CDemoWriter::EncodeName(const std::string& name) { return EncodeScriptText(name); }

}  // namespace platform

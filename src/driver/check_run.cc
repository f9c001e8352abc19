#include "driver/check_run.h"

#include <string_view>

#include "console/terminal_text.h"
#include "driver/messages.h"
#include "driver/open_tagline.h"

namespace quiplet {
namespace {

/// Hands text on as Unix text: the report is read by people at a terminal
/// and by editors and scripts, as a compiler's is.
class UnixLines : public TextSink {
 public:
  explicit UnixLines(StdStream& out) : out_(out) {}
  void write(std::string_view text) override { out_.write_unix(text); }
  bool is_terminal() const override { return out_.is_terminal(); }
  bool shows_glyphs() const override { return out_.shows_glyphs(); }

 private:
  StdStream& out_;
};

std::string counted(uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string characters(const LineFault& fault) {
  return counted(fault.characters, "character");
}

/// A line of the report: the file's name as the user gave it (its control
/// bytes shown, never obeyed, on a terminal), then the text.
void write_line(StdStream& out, const std::string& name, const std::string& text) {
  UnixLines lines(out);
  UserTextSink(lines).write(name);
  out.write_unix(text + "\n");
}

}  // namespace

std::string fault_reason(const LineFault& fault) {
  const std::string shown = std::to_string(fault.shown);
  switch (fault.kind) {
    case LineFaultKind::beyond_reach:
      return "after the 32,767th line read; never drawn";
    case LineFaultKind::no_line_end:
      return "no line end; not counted";
    case LineFaultKind::too_long:
      return characters(fault) + "; at most 72 can be shown";
    case LineFaultKind::nul_cut:
      return "a NUL at character " + std::to_string(fault.nul_at) + "; " +
             (fault.shown == 0 ? "none of it" : "only its first " + shown) + " can show";
    case LineFaultKind::split_tail:
      if (fault.shown > 0) {
        return characters(fault) + "; only its last " + shown + " can ever show";
      }
      return characters(fault) + "; none of it can ever show";
    case LineFaultKind::split_none:
      return characters(fault) + (fault.line_end ? "" : " and no line end") +
             "; none of it can ever show";
    case LineFaultKind::split_pieces:
      return characters(fault) + " and a NUL; only pieces of it can ever show";
    case LineFaultKind::end_of_text:
      return "a Ctrl-Z ends the text here; nothing after it is read";
    case LineFaultKind::after_end_of_text:
      return "after the Ctrl-Z on line " + std::to_string(fault.end_of_text_line) + "; never read";
  }
  return "";
}

int run_check(const TypedPath& tag_path, FileSystem& files, DefaultPlaces* places, StdStream& out,
              StdStream& err) {
  FoundTagline found = open_tagline(tag_path, files, places);
  if (!found.file) {
    report(err, Message::cannot_open, tag_path.shown);
    return 2;
  }
  // The report names the file as the user gave it, or where it was found.
  const std::string name = tag_path.source == TagPathSource::named ? tag_path.as_typed : found.path;
  LineCheckSummary summary = check_lines(*found.file, [&](const LineFault& fault) {
    std::string text = ":";
    text += std::to_string(fault.line);
    text += ": ";
    text += fault_reason(fault);
    write_line(out, name, text);
  });
  write_line(out, name,
             ": " + counted(summary.lines, "line") + ", " + counted(summary.taglines, "tagline") +
                 " can show, read as " + encoding_name(summary.encoding));
  if (!out.flush()) {
    report(err, Message::error_writing, STANDARD_OUTPUT);
    return 2;
  }
  return summary.faults == 0 && summary.taglines > 0 ? 0 : 1;
}

}  // namespace quiplet

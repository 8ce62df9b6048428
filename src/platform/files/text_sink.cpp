/*
 * Sends text out through C stdio; the file sink remembers any failed open, write or flush in one
 * flag that later successes do not clear.
 */
#include "platform/files/text_sink.h"

namespace viradav {

TextFileSink::TextFileSink(const std::string& hostPath) {
  File_ = std::fopen(hostPath.c_str(), "w");
  Ok_ = File_ != nullptr;
}

TextFileSink::~TextFileSink() {
  if (File_ != nullptr) std::fclose(File_);
}

void TextFileSink::Write(std::string_view text) {
  // A short count means the host refused part of the text.
  if (File_ != nullptr && std::fwrite(text.data(), 1, text.size(), File_) != text.size())
    Ok_ = false;
}

void TextFileSink::Flush() {
  if (File_ != nullptr && std::fflush(File_) != 0) Ok_ = false;
}

void StreamSink::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), Stream_);
  std::fflush(Stream_);
}

void StreamSink::Flush() { std::fflush(Stream_); }

}  // namespace viradav

// Where a recorder writes its text: a host file (TextFileSink) or a string (StringSink,
// for tests). Recorders above the platform layer see only TextSink.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace viradav {

class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void Flush() {}
};

class StringSink : public TextSink {
 public:
  void Write(std::string_view text) override { Text.append(text); }
  std::string Text;
};

// An open stream of the process (stdout, stderr), written through at once.
class StreamSink : public TextSink {
 public:
  explicit StreamSink(std::FILE* stream) : Stream_(stream) {}
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  std::FILE* Stream_;
};

// Created or emptied at construction; buffered, written out at Flush and at the end. A
// file that cannot be opened or written leaves Ok() false.
class TextFileSink : public TextSink {
 public:
  explicit TextFileSink(const std::string& hostPath);
  ~TextFileSink() override;
  TextFileSink(const TextFileSink&) = delete;
  TextFileSink& operator=(const TextFileSink&) = delete;
  bool Ok() const { return Ok_; }
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  std::FILE* File_ = nullptr;
  bool Ok_ = false;
};

}  // namespace viradav

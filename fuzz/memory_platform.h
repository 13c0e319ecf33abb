// A platform that serves one file from memory, for fuzzing without disk
// reads; everything else goes to the platform underneath.
#ifndef VQRVFY_FUZZ_MEMORY_PLATFORM_H_
#define VQRVFY_FUZZ_MEMORY_PLATFORM_H_

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/fake_platform.h"

namespace vqrvfy::fuzz {

class MemoryFile final : public ReadableFile {
 public:
  MemoryFile(const uint8_t* data, size_t size, size_t chunk)
      : data_(data), size_(size), chunk_(chunk) {}
  IoResult Read(char* buf, size_t n, size_t* got) override {
    // Short reads of varying size exercise the buffer refills.
    size_t take = std::min({n, size_ - at_, chunk_});
    std::memcpy(buf, data_ + at_, take);
    at_ += take;
    *got = take;
    return IoResult::Ok();
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0, chunk_;
};

class MemoryPlatform final : public FakePlatform {
 public:
  std::string path;  // the name served from memory
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t chunk = 1 << 20;

  IoResult OpenForRead(const std::string& p,
                       std::unique_ptr<ReadableFile>* file) override {
    if (p != path) return FakePlatform::OpenForRead(p, file);
    file->reset(new MemoryFile(data, size, chunk ? chunk : 1));
    return IoResult::Ok();
  }
};

}  // namespace vqrvfy::fuzz

#endif  // VQRVFY_FUZZ_MEMORY_PLATFORM_H_

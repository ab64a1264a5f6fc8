#pragma once
// ByteBlock: one heap block of bytes whose allocation may fail (an archive
// entry can name any size), freed with the holder.
#include <cstdint>
#include <cstdlib>

class ByteBlock {
 public:
  ByteBlock() = default;
  ~ByteBlock() { std::free(data_); }
  ByteBlock(const ByteBlock&) = delete;
  ByteBlock& operator=(const ByteBlock&) = delete;

  // A fresh block of size bytes (1 byte for 0); false when none can be had.
  bool Allocate(uint64_t size) {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    if (size >= SIZE_MAX) return false;
    data_ = static_cast<uint8_t*>(std::malloc(size ? size_t(size) : 1));
    if (data_) size_ = size;
    return data_ != nullptr;
  }
  uint8_t* Data() const { return data_; }
  uint64_t Size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

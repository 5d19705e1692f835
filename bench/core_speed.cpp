// Times the C++ core alone through its C entry point, for bench/core_speed.py,
// which writes the input file (its docstring has the format) and links this
// driver against the core of one tree. Only `zel_derive_expand` is called, so
// the driver builds against every revision with the same C ABI.
//
// Prints one line per case: name, iterations, total ns, ns of the fastest
// iteration, tokens per iteration, ns per token.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "abi/bridge.h"

namespace {

struct Case {
  std::string name;
  uint32_t iterations = 0;
  std::vector<uint32_t> derives;
  std::vector<ZelInEntry> entries;
  std::vector<uint8_t> text;
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "core_speed: %s\n", message.c_str());
  std::exit(1);
}

class Reader {
 public:
  explicit Reader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  bool at_end() const { return pos_ == bytes_.size(); }

  uint32_t u32() {
    uint32_t v = 0;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
  }

  const uint8_t* take(size_t n) {
    if (n > bytes_.size() - pos_) die("input file is truncated");
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

std::vector<Case> read_cases(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) die(std::string("cannot read ") + path);
  Reader in(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
  if (std::memcmp(in.take(8), "ZELCORE1", 8) != 0) die("not a core_speed input file");
  std::vector<Case> cases;
  while (!in.at_end()) {
    Case c;
    uint32_t name_len = in.u32();
    const uint8_t* name = in.take(name_len);
    c.name.assign(name, name + name_len);
    c.iterations = in.u32();
    c.derives.resize(in.u32());
    for (uint32_t& d : c.derives) d = in.u32();
    c.entries.resize(in.u32());
    for (ZelInEntry& e : c.entries) {
      const uint8_t* head = in.take(4);
      e.kind = head[0];
      e.flag = head[1];
      e.reserved = 0;
      e.text_off = in.u32();
      e.text_len = in.u32();
    }
    uint32_t text_len = in.u32();
    const uint8_t* text = in.take(text_len);
    c.text.assign(text, text + text_len);
    cases.push_back(std::move(c));
  }
  return cases;
}

// Counts what the core delivers, and keeps a failure's message.
struct Sink {
  uint64_t tokens = 0;
  std::string message;
};

void deliver(void* sink, uint32_t status, const ZelOutToken* /*tokens*/, size_t count, const uint8_t* text,
             size_t text_len) {
  auto* s = static_cast<Sink*>(sink);
  if (status == ZEL_OK) {
    s->tokens += count;
  } else {
    s->message.assign(reinterpret_cast<const char*>(text), text_len);
  }
}

// Every derive of the case once; dies on any status but ZEL_OK.
uint64_t expand_once(const Case& c) {
  Sink sink;
  for (uint32_t derive : c.derives) {
    uint32_t status = zel_derive_expand(derive, c.entries.data(), c.entries.size(), c.text.data(),
                                        c.text.size(), &sink, deliver);
    if (status != ZEL_OK) {
      die(c.name + ": derive " + std::to_string(derive) + " returned status " + std::to_string(status) +
          ": " + sink.message);
    }
  }
  return sink.tokens;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) die("usage: core_speed INPUT");
  for (const Case& c : read_cases(argv[1])) {
    // One untimed round first: the core's statics and the allocator's pages
    // are warm before the clock starts.
    uint64_t tokens = expand_once(c);
    // The least iteration too: on a shared CPU, what was not preempted.
    using Clock = std::chrono::steady_clock;
    auto ns = [](Clock::duration d) {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    };
    auto start = Clock::now();
    auto best = Clock::duration::max();
    for (uint32_t i = 0; i < c.iterations; ++i) {
      auto before = Clock::now();
      if (expand_once(c) != tokens) die(c.name + ": token count changed between iterations");
      best = std::min(best, Clock::now() - before);
    }
    long long total = ns(Clock::now() - start);
    double per_token =
        tokens ? static_cast<double>(total) / (static_cast<double>(tokens) * c.iterations) : 0.0;
    std::printf("%s %u %lld %lld %llu %.3f\n", c.name.c_str(), c.iterations, total,
                static_cast<long long>(ns(best)), static_cast<unsigned long long>(tokens), per_token);
  }
  return 0;
}

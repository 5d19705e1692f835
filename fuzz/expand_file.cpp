// Lexes Rust files and expands them through the C boundary, timing both.
//
//   zel_expand_file [--derive N] [--repeat R] [--stack KIB] FILE...
//
// Prints one tab-separated line per file:
//   file  entries  lex_seconds  expand_seconds  outcome
// where outcome is `ok N` (N output tokens), `compile_error MESSAGE` (the
// error the expansion rendered: a parse error or a refusal), `fault MESSAGE`
// or `bad MESSAGE`.
// Times are the fastest of R runs. The work runs on a thread with a small
// stack (1 MiB unless --stack says otherwise), so that recursion whose depth
// follows the input's nesting shows as a crash rather than passing unnoticed
// on a big main-thread stack. Used by bench/stress.py and to replay inputs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#define ZEL_HAVE_PTHREAD 1
#endif

#include "abi/bridge.h"
#include "support/source_file.h"
#include "support/std_types.h"

namespace {

struct Reply {
  uint32_t status = 0;
  std::vector<ZelOutToken> tokens;
  std::string text;
};

extern "C" void deliver(void* sink, uint32_t status, const ZelOutToken* tokens, size_t count,
                        const uint8_t* text, size_t text_len) {
  Reply* r = static_cast<Reply*>(sink);
  r->status = status;
  if (count != 0) r->tokens.assign(tokens, tokens + count);
  if (text_len != 0) r->text.assign(reinterpret_cast<const char*>(text), text_len);
}

struct Job {
  std::vector<std::string> files;
  uint32_t derive = 9;  // Unsigned: accepts any definition
  int repeat = 1;
  int status = 0;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string one_line(std::string s) {
  if (s.size() > 300) s = s.substr(0, 300) + "...";
  for (char& c : s) {
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  }
  return s;
}

/// The outcome as one word and a detail.
std::string outcome(const Reply& r) {
  switch (r.status) {
    case ZEL_OK: break;
    case ZEL_FAULT: return "fault " + one_line(r.text);
    case ZEL_FAULT_NO_TEXT: return "fault (no message)";
    default: return "bad " + one_line(r.text);
  }
  // A parse error or a refusal renders as `::core::compile_error! { "message" }`.
  for (size_t i = 0; i + 2 < r.tokens.size(); ++i) {
    const ZelOutToken& t = r.tokens[i];
    if (t.kind == 0 && r.text.compare(t.text_off, t.text_len, "compile_error") == 0) {
      for (size_t j = i + 1; j < r.tokens.size(); ++j) {
        if (r.tokens[j].kind == 3) {
          return "compile_error " + one_line(r.text.substr(r.tokens[j].text_off, r.tokens[j].text_len));
        }
      }
    }
  }
  return "ok " + std::to_string(r.tokens.size());
}

void run_file(Job& job, const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    job.status = 2;
    return;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string source = ss.str();

  double lex_best = 1e300, expand_best = 1e300;
  std::string result;
  size_t entries = 0;
  for (int round = 0; round < job.repeat; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    zel::LexResult lexed = zel::lex_file(source);
    double lex_s = seconds_since(t0);
    if (!lexed.buffer) {
      auto lc = zel::line_column(source, lexed.error_offset);
      std::printf("%s\t-\t%.6f\t-\tlex_error %u:%u %s\n", path.c_str(), lex_s, lc.first, lc.second,
                  one_line(zel::to_std(lexed.error)).c_str());
      job.status = 1;
      return;
    }
    const zel::Buffer& b = *lexed.buffer;
    // The wire form, as the Rust side builds it.
    std::vector<ZelInEntry> in(b.size());
    std::string blob;
    for (size_t i = 0; i < b.size(); ++i) {
      in[i].kind = static_cast<uint8_t>(b.at(i).kind);
      in[i].flag = b.at(i).flag;
      in[i].text_off = static_cast<uint32_t>(blob.size());
      in[i].text_len = static_cast<uint32_t>(b.text(i).size());
      blob += zel::view(b.text(i));
    }
    entries = in.size();
    Reply reply;
    auto t1 = std::chrono::steady_clock::now();
    zel_derive_expand(job.derive, in.data(), in.size(), reinterpret_cast<const uint8_t*>(blob.data()),
                      blob.size(), &reply, deliver);
    double expand_s = seconds_since(t1);
    if (lex_s < lex_best) lex_best = lex_s;
    if (expand_s < expand_best) expand_best = expand_s;
    result = outcome(reply);
  }
  std::printf("%s\t%zu\t%.6f\t%.6f\t%s\n", path.c_str(), entries, lex_best, expand_best, result.c_str());
  std::fflush(stdout);
}

void* run_job(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  for (const std::string& f : job.files) run_file(job, f);
  return nullptr;
}

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: zel_expand_file [--derive N] [--repeat R] [--stack KIB] FILE...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Job job;
  unsigned long stack_kib = 1024;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--derive" || a == "--repeat" || a == "--stack") && i + 1 < argc) {
      unsigned long v = std::strtoul(argv[++i], nullptr, 10);
      if (a == "--derive") job.derive = static_cast<uint32_t>(v);
      if (a == "--repeat") job.repeat = v < 1 ? 1 : static_cast<int>(v);
      if (a == "--stack") stack_kib = v;
    } else if (!a.empty() && a[0] == '-') {
      usage();
    } else {
      job.files.push_back(a);
    }
  }
  if (job.files.empty()) usage();
#ifdef ZEL_HAVE_PTHREAD
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstacksize(&attr, stack_kib * 1024) != 0) {
    std::fprintf(stderr, "stack size %lu KiB refused\n", stack_kib);
    return 2;
  }
  pthread_t thread;
  if (pthread_create(&thread, &attr, run_job, &job) != 0) {
    std::fprintf(stderr, "cannot start the worker thread\n");
    return 2;
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
#else
  (void)stack_kib;
  run_job(&job);
#endif
  return job.status;
}

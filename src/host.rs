//! The compiler's side of the bridge to the core (the C ABI of `bridge.h`).
//!
//! The input is walked once into flat entries that the core reads in place,
//! keeping the compiler's own tree of entry `i` at `input_trees[i]`, so that
//! an index is both a span and a way to re-emit a token untouched. The core's
//! answer is copied out and rebuilt into trees in one pass that checks each
//! token before anything is made from it; the rebuild has no `unsafe`.
//! Neither walk recurses: definitions can nest groups very deeply.
//!
//! A refusal of the definition arrives as ordinary tokens (a
//! `compile_error!` at its culprit); what panics here is a fault of
//! zel_derive itself.
//!
//! All of the crate's `unsafe` is in this file.

use std::fmt::{Display, Write};
use std::os::raw::c_void;
use std::panic::{self, AssertUnwindSafe};
use std::str;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::Derive;

/// Declares the wire constants, and for the tests the list of their names
/// and values, so that each is written once here.
macro_rules! wire {
    ($($name:ident: $ty:ty = $value:expr;)*) => {
        $(const $name: $ty = $value;)*
        #[cfg(test)]
        const WIRE: &[(&str, i64)] = &[$((stringify!($name), $value as i64)),*];
    };
}

// The wire format: the named blocks of `abi/wire.h` and `bridge.h`, name
// for name (a test reads the headers and compares).
wire! {
    ZEL_IN_IDENT: u8 = 0;
    ZEL_IN_PUNCT: u8 = 1;
    ZEL_IN_LITERAL: u8 = 2;
    ZEL_IN_OPEN: u8 = 3;
    ZEL_IN_CLOSE: u8 = 4;
    ZEL_OUT_IDENT: u8 = 0;
    ZEL_OUT_PUNCT: u8 = 1;
    ZEL_OUT_LITERAL: u8 = 2;
    ZEL_OUT_STRING: u8 = 3;
    ZEL_OUT_OPEN: u8 = 4;
    ZEL_OUT_CLOSE: u8 = 5;
    ZEL_OUT_INPUT: u8 = 6;
    ZEL_IDENT_PLAIN: u8 = 0;
    ZEL_IDENT_RAW: u8 = 1;
    ZEL_SPACING_ALONE: u8 = 0;
    ZEL_SPACING_JOINT: u8 = 1;
    ZEL_DELIM_PAREN: u8 = 0;
    ZEL_DELIM_BRACE: u8 = 1;
    ZEL_DELIM_BRACKET: u8 = 2;
    ZEL_DELIM_NONE: u8 = 3;
    ZEL_SPAN_CALL_SITE: i32 = -1;
    ZEL_SPAN_MIXED_SITE: i32 = -2;
    ZEL_OK: u32 = 0;
    ZEL_FAULT: u32 = 1;
    ZEL_FAULT_NO_TEXT: u32 = 2;
    ZEL_BAD_INPUT: u32 = 3;
}
/// Every character a punct may be (the set `Punct::new` accepts).
const ZEL_PUNCT_CHARS: &str = "=<>!~+-*/%^&|@.,;:#$?'";

/// The names of `ZEL_IN_*` and `ZEL_OUT_*`, by number, for the words of a
/// malformed answer.
const IN_KINDS: [&str; 5] = ["Ident", "Punct", "Literal", "Open", "Close"];
const OUT_KINDS: [&str; 7] = [
    "Ident", "Punct", "Literal", "String", "Open", "Close", "Input",
];

#[repr(C)]
struct InEntry {
    kind: u8,
    flag: u8,
    reserved: u16,
    text_off: u32,
    text_len: u32,
}

#[repr(C)]
// Copied only by `copy`, bit for bit: no trait impl to check when compiling.
#[cfg_attr(test, derive(Clone, Copy))]
struct OutToken {
    kind: u8,
    flag: u8,
    reserved: u16,
    span: i32,
    input: u32,
    text_off: u32,
    text_len: u32,
}

type Deliver = extern "C" fn(*mut c_void, u32, *const OutToken, usize, *const u8, usize);

extern "C" {
    fn zel_derive_expand(
        derive: u32,
        entries: *const InEntry,
        count: usize,
        text: *const u8,
        text_len: usize,
        sink: *mut c_void,
        deliver: Deliver,
    ) -> u32;
}

/// Runs one derive in the core and turns its answer into the compiler's tokens.
/// Only a fault of zel_derive panics, which the compiler reports at the derive.
#[cfg(not(feature = "bench-timing"))]
pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let flat = flatten(input);
    let reply = call_core(derive, &flat);
    build(&reply, &flat)
}

/// `expand`, printing to stderr one line per request for
/// `bench/expansion.py --own`: the nanoseconds of the input walk, the core
/// and the rebuild, then the number of tokens in the answer.
#[cfg(feature = "bench-timing")]
pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    use std::time::Instant;
    let start = Instant::now();
    let flat = flatten(input);
    let walked = Instant::now();
    let reply = call_core(derive, &flat);
    let answered = Instant::now();
    let out = build(&reply, &flat);
    let built = Instant::now();
    eprintln!(
        "zel_derive timing: {} {} {} {}",
        (walked - start).as_nanos(),
        (answered - walked).as_nanos(),
        (built - answered).as_nanos(),
        reply.tokens.len()
    );
    out
}

/// Calls the core on the flattened input; its answer, delivered once and
/// with a status of success (anything else is a fault, which panics here).
fn call_core(derive: Derive, flat: &Flat) -> Reply {
    let mut reply = Reply::new();
    // SAFETY: both arrays live, unchanged, until the call returns, and their
    // lengths are their own; `reply` outlives the call and is reached only
    // through `deliver`, which is given `sink` back. The core keeps no pointer
    // past its return.
    let returned = unsafe {
        zel_derive_expand(
            derive as u32,
            flat.entries.as_ptr(),
            flat.entries.len(),
            flat.text.as_ptr(),
            flat.text.len(),
            (&mut reply as *mut Reply).cast(),
            deliver,
        )
    };
    if let Some(why) = reply.fault {
        malformed(why);
    }
    if reply.calls != 1 {
        malformed(&format!("the result was delivered {} times", reply.calls));
    }
    if returned != reply.status {
        malformed("the status returned differs from the one delivered");
    }
    match reply.status {
        ZEL_OK => reply,
        ZEL_FAULT => fault(message(&reply.text)),
        ZEL_FAULT_NO_TEXT => fault("the core failed without a message"),
        ZEL_BAD_INPUT => fault(&format!(
            "the core refused its input: {}",
            message(&reply.text)
        )),
        other => malformed(&format!("unknown status {}", other)),
    }
}

/// A message of the core's, which must be UTF-8.
fn message(text: &[u8]) -> &str {
    match str::from_utf8(text) {
        Ok(message) => message,
        Err(_) => malformed("the message is not UTF-8"),
    }
}

fn malformed(why: &str) -> ! {
    fault(&format!("malformed output from the core: {}", why))
}

/// Panics for a fault of zel_derive itself, never for the user's code.
#[cold]
#[inline(never)]
fn fault(what: &str) -> ! {
    panic!("{}", fault_message(what))
}

/// A fault's message: its words, that the user's code is not to blame, and
/// how to get it fixed.
fn fault_message(what: &str) -> String {
    format!(
        "zel_derive failed ({}); this is a fault of zel_derive, not of the code it was given: \
         please report it, with the definition being derived",
        what
    )
}

/// The input as the core sees it, plus the compiler's token behind every entry.
struct Flat {
    entries: Vec<InEntry>,
    text: String,
    /// The tree behind each entry; behind the end of a group, a stand-in
    /// that `check_token` never lets be re-emitted.
    input_trees: Vec<TokenTree>,
    /// The mixed site's span, the call site's, then each entry's (of a
    /// group's end, the closing one), read once: the output asks for a few
    /// of them many times. Span `s` of the wire is at `s - ZEL_SPAN_MIXED_SITE`.
    spans: Vec<Span>,
}

impl Flat {
    /// Adds an entry whose text is what `text` holds from byte `start`.
    fn push(&mut self, kind: u8, flag: u8, start: usize, tree: TokenTree, span: Span) {
        // Entry indices travel as i32 spans, text offsets as u32.
        if self.entries.len() >= i32::MAX as usize || self.text.len() > u32::MAX as usize {
            panic!("zel_derive: the definition is too large for the core to take");
        }
        self.entries.push(InEntry {
            kind,
            flag,
            reserved: 0,
            text_off: start as u32,
            text_len: (self.text.len() - start) as u32,
        });
        self.input_trees.push(tree);
        self.spans.push(span);
    }
}

fn flatten(input: TokenStream) -> Flat {
    let mut flat = Flat {
        entries: Vec::new(),
        text: String::new(),
        input_trees: Vec::new(),
        spans: Vec::new(),
    };
    flat.spans.push(Span::mixed_site());
    flat.spans.push(Span::call_site());
    // The delimiter and closing span of the group each level belongs to; the
    // outermost level has none.
    let mut stack = Vec::new();
    stack.push((input.into_iter(), None::<(u8, Span)>));
    while let Some((level, _)) = stack.last_mut() {
        let tree = match level.next() {
            Some(tree) => tree,
            None => {
                if let Some((_, Some((delimiter, close)))) = stack.pop() {
                    let stand_in = TokenTree::Punct(Punct::new('#', Spacing::Alone));
                    flat.push(ZEL_IN_CLOSE, delimiter, flat.text.len(), stand_in, close);
                }
                continue;
            }
        };
        let span = tree.span();
        // Each leaf's text is written into the blob in place.
        let start = flat.text.len();
        match &tree {
            TokenTree::Group(group) => {
                let delimiter = delimiter_code(group.delimiter());
                stack.push((
                    group.stream().into_iter(),
                    Some((delimiter, group.span_close())),
                ));
                flat.push(ZEL_IN_OPEN, delimiter, start, tree, span);
            }
            TokenTree::Ident(ident) => {
                write_text(&mut flat.text, ident);
                // A raw identifier's entry leaves its `r#` out.
                let (raw, name) = if flat.text.as_bytes()[start..].starts_with(b"r#") {
                    (ZEL_IDENT_RAW, start + 2)
                } else {
                    (ZEL_IDENT_PLAIN, start)
                };
                flat.push(ZEL_IN_IDENT, raw, name, tree, span);
            }
            TokenTree::Punct(punct) => {
                let joint = match punct.spacing() {
                    Spacing::Alone => ZEL_SPACING_ALONE,
                    Spacing::Joint => ZEL_SPACING_JOINT,
                };
                write_text(&mut flat.text, punct);
                flat.push(ZEL_IN_PUNCT, joint, start, tree, span);
            }
            TokenTree::Literal(literal) => {
                write_text(&mut flat.text, literal);
                flat.push(ZEL_IN_LITERAL, 0, start, tree, span);
            }
        }
    }
    flat
}

/// Appends a token's text: one formatting call for the three kinds of leaf.
fn write_text(text: &mut String, token: &dyn Display) {
    let _ = write!(text, "{}", token);
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => ZEL_DELIM_PAREN,
        Delimiter::Brace => ZEL_DELIM_BRACE,
        Delimiter::Bracket => ZEL_DELIM_BRACKET,
        Delimiter::None => ZEL_DELIM_NONE,
    }
}

/// What the core delivered, copied out of its memory.
struct Reply {
    calls: u32,
    status: u32,
    tokens: Vec<OutToken>,
    text: Vec<u8>,
    fault: Option<&'static str>,
}

impl Reply {
    fn new() -> Reply {
        Reply {
            calls: 0,
            status: 0,
            tokens: Vec::new(),
            text: Vec::new(),
            fault: None,
        }
    }
}

extern "C" fn deliver(
    sink: *mut c_void,
    status: u32,
    tokens: *const OutToken,
    count: usize,
    text: *const u8,
    text_len: usize,
) {
    // Unwinding into C++ is undefined behaviour: a failure here is recorded
    // in the reply (or, without one, shows as a missing delivery).
    let _ = panic::catch_unwind(AssertUnwindSafe(|| {
        if sink.is_null() {
            return;
        }
        // SAFETY: a non-null `sink` is the `&mut Reply` that `expand` passed
        // for this very call, and nothing else uses it until the call returns.
        let reply = unsafe { &mut *sink.cast::<Reply>() };
        reply.calls = reply.calls.saturating_add(1);
        if reply.calls > 1 {
            return;
        }
        reply.status = status;
        // Stays set unless both copies succeed.
        reply.fault = Some("an array is null or misaligned but not empty");
        if let (Some(tokens), Some(text)) = (copy(tokens, count), copy(text, text_len)) {
            reply.tokens = tokens;
            reply.text = text;
            reply.fault = None;
        }
    }));
}

/// Copies a C array of plain data; `None` when it cannot be a valid one.
fn copy<T>(ptr: *const T, len: usize) -> Option<Vec<T>> {
    if len == 0 {
        return Some(Vec::new());
    }
    let size = std::mem::size_of::<T>();
    if ptr.is_null()
        || ptr as usize % std::mem::align_of::<T>() != 0
        || len > isize::MAX as usize / size
    {
        return None;
    }
    let mut out = Vec::with_capacity(len);
    // SAFETY: the core guarantees `len` initialised elements at `ptr` while
    // `deliver` runs; null, misaligned and impossibly long arrays were refused
    // above. `out` has room for `len` elements, and `T` (bytes, `OutToken`) is
    // plain data valid for any bits, with nothing to drop.
    unsafe {
        std::ptr::copy_nonoverlapping(ptr, out.as_mut_ptr(), len);
        out.set_len(len);
    }
    Some(out)
}

/// What is wrong with one token of the answer; `fault_words` words it.
enum Fault {
    Span,
    TextOutside,
    SplitsChar,
    Flag,
    NotPunct,
    Delimiter,
    Unopened,
    NoInput,
    InputIsClose,
    Kind,
}

/// The answer's text, checked as UTF-8 once: each token's range within it
/// is then checked by its ends.
fn answer_text(text: &[u8]) -> Result<&str, String> {
    match str::from_utf8(text) {
        Ok(text) => Ok(text),
        Err(e) => Err(format!(
            "the text is not UTF-8 from byte {}",
            e.valid_up_to()
        )),
    }
}

/// Checks one token of the answer for all that `build` relies on, keeping
/// `depth`, the number of groups open before it.
#[inline(always)]
fn check_token(t: &OutToken, text: &[u8], entries: &[InEntry], depth: &mut usize) -> Option<Fault> {
    if !span_ok(t, entries.len()) {
        return Some(Fault::Span);
    }
    match t.kind {
        ZEL_OUT_IDENT | ZEL_OUT_PUNCT | ZEL_OUT_LITERAL | ZEL_OUT_STRING => {
            // In u64, where the sum cannot overflow on any target.
            let end = t.text_off as u64 + t.text_len as u64;
            if end > text.len() as u64 {
                return Some(Fault::TextOutside);
            }
            let (start, end) = (t.text_off as usize, end as usize);
            if !starts_char(text, start) || !starts_char(text, end) {
                return Some(Fault::SplitsChar);
            }
            if (t.kind == ZEL_OUT_IDENT && t.flag > ZEL_IDENT_RAW)
                || (t.kind == ZEL_OUT_PUNCT && t.flag > ZEL_SPACING_JOINT)
            {
                return Some(Fault::Flag);
            }
            if t.kind == ZEL_OUT_PUNCT && (t.text_len != 1 || !IS_PUNCT[text[start] as usize]) {
                return Some(Fault::NotPunct);
            }
        }
        ZEL_OUT_OPEN if t.flag > ZEL_DELIM_NONE => return Some(Fault::Delimiter),
        ZEL_OUT_OPEN => *depth += 1,
        ZEL_OUT_CLOSE if *depth == 0 => return Some(Fault::Unopened),
        ZEL_OUT_CLOSE => *depth -= 1,
        ZEL_OUT_INPUT if t.input as usize >= entries.len() => return Some(Fault::NoInput),
        ZEL_OUT_INPUT if entries[t.input as usize].kind == ZEL_IN_CLOSE => {
            return Some(Fault::InputIsClose)
        }
        ZEL_OUT_INPUT => {}
        _ => return Some(Fault::Kind),
    }
    None
}

/// The words for token `i`'s fault. Cold: reached once, on the way out.
#[cold]
#[inline(never)]
fn fault_words(i: usize, t: &OutToken, fault: Fault, text: &str) -> String {
    let (off, end) = (t.text_off, t.text_off as u64 + t.text_len as u64);
    let why = match fault {
        Fault::Span => format!("span {} is not an input entry", t.span),
        Fault::TextOutside => format!(
            "its text {}..{} is outside the text of {} bytes",
            off,
            end,
            text.len()
        ),
        Fault::SplitsChar => format!("its text {}..{} splits a character", off, end),
        Fault::Flag => format!("flag {} is out of range", t.flag),
        // The range is within the text and on character boundaries.
        Fault::NotPunct => format!(
            "{:?} is not a punctuation character",
            &text[off as usize..end as usize]
        ),
        Fault::Delimiter => format!("delimiter {} is out of range", t.flag),
        Fault::Unopened => "a group is closed that was not opened".to_string(),
        Fault::NoInput => format!("input entry {} does not exist", t.input),
        Fault::InputIsClose => format!(
            "input entry {} is a {}, the end of a group",
            t.input, IN_KINDS[ZEL_IN_CLOSE as usize]
        ),
        Fault::Kind => return format!("token {}: unknown kind {}", i, t.kind),
    };
    format!("token {} ({}): {}", i, OUT_KINDS[t.kind as usize], why)
}

/// Whether a token's span is the mixed site, the call site or an input entry's.
#[inline(always)]
fn span_ok(t: &OutToken, entries: usize) -> bool {
    t.span >= ZEL_SPAN_MIXED_SITE && (t.span as i64) < entries as i64
}

/// The short check of a punct token: one byte of punctuation, so within
/// the text and on character boundaries. Passes only where `check_token`
/// would, and for every punct that it passes.
#[inline(always)]
fn punct_ok(t: &OutToken, text: &[u8], entries: usize) -> bool {
    span_ok(t, entries)
        && t.text_len == 1
        && (t.text_off as usize) < text.len()
        && t.flag <= ZEL_SPACING_JOINT
        && IS_PUNCT[text[t.text_off as usize] as usize]
}

/// The fault of an answer whose groups are not all closed at its end.
fn left_open(depth: usize) -> String {
    format!("groups left open at the end: {}", depth)
}

/// Whether a character starts at byte `at` of UTF-8 text (or the text ends).
#[inline(always)]
fn starts_char(bytes: &[u8], at: usize) -> bool {
    // Continuation bytes are 0b10xx_xxxx.
    at >= bytes.len() || bytes[at] & 0xc0 != 0x80
}

/// `ZEL_PUNCT_CHARS` as a table by byte. A static: unoptimised code copies
/// a constant array onto the stack wherever it is indexed.
static IS_PUNCT: [bool; 256] = {
    let chars = ZEL_PUNCT_CHARS.as_bytes();
    let mut table = [false; 256];
    let mut i = 0;
    while i < chars.len() {
        table[chars[i] as usize] = true;
        i += 1;
    }
    table
};

/// Checks the core's answer and rebuilds it into the compiler's trees, in
/// one pass: each token is checked before anything is made from it, so a
/// malformed answer is refused with the words of its first fault.
///
/// Written for unoptimised code, as users' builds run it: an index loop over
/// slices taken once, since every iterator step, and every index into or
/// length of a vector, is a call there.
fn build(reply: &Reply, flat: &Flat) -> TokenStream {
    let text = match answer_text(&reply.text) {
        Ok(text) => text,
        Err(why) => malformed(&why),
    };
    let bytes = text.as_bytes();
    let tokens: &[OutToken] = &reply.tokens;
    let entries: &[InEntry] = &flat.entries;
    let input_trees: &[TokenTree] = &flat.input_trees;
    let spans: &[Span] = &flat.spans;
    let mut leaves = LeafCache::new(text.len());
    let mut groups = GroupStack::new(tokens.len());
    let mut depth = 0;
    let mut i = 0;
    while i < tokens.len() {
        let t = &tokens[i];
        i += 1;
        // Punctuation, and identifiers and literals made before, take a
        // shorter check, which passes only where `check_token` would; a token
        // that fails it goes on to the full check, which words its fault.
        if t.kind == ZEL_OUT_PUNCT && punct_ok(t, bytes, entries.len()) {
            groups.push(punct(t, bytes, spans));
            continue;
        }
        if let Some(tree) = leaves.clone_of(t, entries.len(), spans) {
            groups.push(tree);
            continue;
        }
        if let Some(fault) = check_token(t, bytes, entries, &mut depth) {
            malformed(&fault_words(i - 1, t, fault, text));
        }
        match t.kind {
            ZEL_OUT_OPEN => groups.open(t),
            ZEL_OUT_CLOSE => groups.close(spans),
            ZEL_OUT_INPUT => groups.push(input_trees[t.input as usize].clone()),
            // An identifier, literal or string: punctuation that passes
            // `check_token` has passed `punct_ok` above.
            _ => groups.push(leaves.make_and_keep(t, text, spans)),
        }
    }
    if depth != 0 {
        malformed(&left_open(depth));
    }
    groups.finish()
}

/// The span a checked token asks for: `spans` holds the call site's, then
/// each input entry's.
#[inline(always)]
fn span_at(spans: &[Span], span: i32) -> Span {
    spans[(span - ZEL_SPAN_MIXED_SITE) as usize]
}

/// The identifiers and literals made for an answer, each distinct one once,
/// handed out again as clones: a new `Ident` is validated and interned, a
/// new `Literal` lexed by the compiler, while a clone is a copy. The core
/// writes each distinct text once (`bridge.h`), so its offset names it. A
/// lookup is one index whatever their number, so the cache needs no cap; it
/// lives for one request.
struct LeafCache {
    /// By text offset (one past the end too: an empty text there), the leaf
    /// made from the text there; read and written by `leaf_at` and `keep`.
    by_offset: Box<[u32]>,
    leaves: Vec<CachedLeaf>,
}

/// An identifier or literal made for the answer, with the kind, text length
/// and span (as an input entry index) of the token it was last given for:
/// a clone asked for with the same span needs no `set_span`.
struct CachedLeaf {
    kind: u8,
    len: u32,
    span: i32,
    tree: TokenTree,
}

impl LeafCache {
    fn new(text_len: usize) -> LeafCache {
        LeafCache {
            by_offset: vec![0; text_len + 1].into_boxed_slice(),
            leaves: Vec::new(),
        }
    }

    /// Whether trees of `t`'s kind are kept: raw identifiers and strings are
    /// rare, and made anew each time.
    #[inline(always)]
    fn keeps(t: &OutToken) -> bool {
        t.kind == ZEL_OUT_LITERAL || (t.kind == ZEL_OUT_IDENT && t.flag == ZEL_IDENT_PLAIN)
    }

    /// The index in `leaves` of the leaf made from the text at `off`, if
    /// any: `by_offset` holds one more than it, so that its zeroed start
    /// means none.
    #[inline(always)]
    fn leaf_at(&self, off: usize) -> Option<usize> {
        match self.by_offset[off] {
            0 => None,
            n => Some(n as usize - 1),
        }
    }

    /// A clone of the tree made before for a token like `t`, with `t`'s
    /// span; `None` if there is none. A token found here has the kind,
    /// offset and length of one that passed `check_token`, so it needs only
    /// its span checked.
    #[inline(always)]
    fn clone_of(&mut self, t: &OutToken, entries: usize, spans: &[Span]) -> Option<TokenTree> {
        let off = t.text_off as usize;
        if !Self::keeps(t) || off >= self.by_offset.len() || !span_ok(t, entries) {
            return None;
        }
        // A match, not `?`: unoptimised, `?` is two calls.
        let leaf = match self.leaf_at(off) {
            Some(at) => &mut self.leaves[at],
            None => return None,
        };
        if leaf.kind != t.kind || leaf.len != t.text_len {
            return None;
        }
        if leaf.span != t.span {
            leaf.tree.set_span(span_at(spans, t.span));
            leaf.span = t.span;
        }
        Some(leaf.tree.clone())
    }

    /// A new tree for a checked ident, literal or string token, kept for the
    /// tokens like it that follow.
    fn make_and_keep(&mut self, t: &OutToken, text: &str, spans: &[Span]) -> TokenTree {
        let tree = new_leaf(t, text, spans);
        if Self::keeps(t) {
            self.by_offset[t.text_off as usize] = self.leaves.len() as u32 + 1;
            self.leaves.push(CachedLeaf {
                kind: t.kind,
                len: t.text_len,
                span: t.span,
                tree: tree.clone(),
            });
        }
        tree
    }
}

/// The trees of the answer rebuilt so far: those of every open group in one
/// vector, and for each open group, innermost last, its delimiter, span (as
/// the core gave them) and the index of its first tree.
struct GroupStack {
    built: Vec<TokenTree>,
    open: Vec<(u8, i32, usize)>,
}

impl GroupStack {
    fn new(tokens: usize) -> GroupStack {
        GroupStack {
            built: Vec::with_capacity(tokens),
            open: Vec::new(),
        }
    }

    #[inline(always)]
    fn push(&mut self, tree: TokenTree) {
        self.built.push(tree);
    }

    fn open(&mut self, t: &OutToken) {
        self.open.push((t.flag, t.span, self.built.len()));
    }

    /// Closes the innermost open group into a tree of the one around it.
    fn close(&mut self, spans: &[Span]) {
        // `check_token` refuses a close with no group open.
        if let Some((delimiter, span, start)) = self.open.pop() {
            // Split off rather than drained: a vector's own iterator takes
            // fewer calls a tree when unoptimised.
            let stream = self.built.split_off(start).into_iter().collect();
            let tree = group(delimiter, span, stream, spans);
            self.built.push(tree);
        }
    }

    fn finish(self) -> TokenStream {
        self.built.into_iter().collect()
    }
}

/// A new tree for a checked ident, literal or string token.
fn new_leaf(t: &OutToken, text: &str, spans: &[Span]) -> TokenTree {
    let span = span_at(spans, t.span);
    let off = t.text_off as usize;
    let text = &text[off..off + t.text_len as usize];
    match t.kind {
        ZEL_OUT_IDENT if t.flag == ZEL_IDENT_RAW => TokenTree::Ident(Ident::new_raw(text, span)),
        ZEL_OUT_IDENT => TokenTree::Ident(Ident::new(text, span)),
        ZEL_OUT_LITERAL => match text.parse::<Literal>() {
            Ok(mut literal) => {
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            Err(_) => malformed(&format!("{:?} is not one literal", text)),
        },
        // A string.
        _ => {
            let mut string = Literal::string(text);
            string.set_span(span);
            TokenTree::Literal(string)
        }
    }
}

/// A new tree for a punct token that passed `punct_ok`.
#[inline(always)]
fn punct(t: &OutToken, bytes: &[u8], spans: &[Span]) -> TokenTree {
    let spacing = match t.flag {
        ZEL_SPACING_JOINT => Spacing::Joint,
        _ => Spacing::Alone,
    };
    let mut punct = Punct::new(bytes[t.text_off as usize] as char, spacing);
    punct.set_span(span_at(spans, t.span));
    TokenTree::Punct(punct)
}

/// A group of the answer, from its delimiter flag and span as checked.
fn group(delimiter: u8, span: i32, stream: TokenStream, spans: &[Span]) -> TokenTree {
    let delimiter = match delimiter {
        ZEL_DELIM_PAREN => Delimiter::Parenthesis,
        ZEL_DELIM_BRACE => Delimiter::Brace,
        ZEL_DELIM_BRACKET => Delimiter::Bracket,
        _ => Delimiter::None,
    };
    let mut group = Group::new(delimiter, stream);
    // A new group has the call site's span.
    if span != ZEL_SPAN_CALL_SITE {
        group.set_span(span_at(spans, span));
    }
    TokenTree::Group(group)
}

// In a file of their own, which a build without tests never reads.
#[cfg(test)]
mod tests;

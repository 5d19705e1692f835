//! The compiler's side of the bridge to the core (the C ABI of `bridge.h`).
//!
//! The input is walked once into flat entries that the core reads in place,
//! keeping the compiler's own tree of entry `i` at `trees[i]`, so that an
//! index is both a span and a way to re-emit a token untouched. The core's
//! answer is copied out, checked in full, and only then rebuilt into trees.
//! Neither walk recurses: definitions can nest groups very deeply.
//!
//! All of the crate's `unsafe` is in this file.

use std::os::raw::c_void;
use std::panic::{self, AssertUnwindSafe};
use std::str;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::Derive;

#[repr(C)]
struct InEntry {
    kind: u8,
    flag: u8,
    reserved: u16,
    text_off: u32,
    text_len: u32,
}

#[repr(C)]
#[derive(Clone, Copy)]
struct OutToken {
    kind: u8,
    flag: u8,
    reserved: u16,
    span: i32,
    input: u32,
    text_off: u32,
    text_len: u32,
}

const IN_IDENT: u8 = 0;
const IN_PUNCT: u8 = 1;
const IN_LITERAL: u8 = 2;
const IN_OPEN: u8 = 3;
const IN_CLOSE: u8 = 4;

const OUT_IDENT: u8 = 0;
const OUT_PUNCT: u8 = 1;
const OUT_LITERAL: u8 = 2;
const OUT_STRING: u8 = 3;
const OUT_OPEN: u8 = 4;
const OUT_CLOSE: u8 = 5;
const OUT_INPUT: u8 = 6;

const ZEL_OK: u32 = 0;
const ZEL_ABORT: u32 = 1;
const ZEL_ABORT_NO_TEXT: u32 = 2;
const ZEL_BAD_INPUT: u32 = 3;

/// Every character `Punct::new` accepts.
const PUNCT_CHARS: &str = "=<>!~+-*/%^&|@.,;:#$?'";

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
/// Failures panic, which the compiler reports as the derive's error.
pub(crate) fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let mut clock = Clock::start();
    let flat = flatten(input);
    clock.lap();
    let mut reply = Reply::default();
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
    clock.lap();
    if let Some(fault) = reply.fault {
        malformed(fault);
    }
    if reply.calls != 1 {
        malformed(&format!("the result was delivered {} times", reply.calls));
    }
    if returned != reply.status {
        malformed("the status returned differs from the one delivered");
    }
    let message =
        || str::from_utf8(&reply.text).unwrap_or_else(|_| malformed("the message is not UTF-8"));
    match reply.status {
        ZEL_OK => {}
        ZEL_ABORT => panic!("{}", message()),
        // A payload without text, so that the error carries no message.
        ZEL_ABORT_NO_TEXT => panic::resume_unwind(Box::new(())),
        ZEL_BAD_INPUT => panic!("zel_derive: internal error: {}", message()),
        other => malformed(&format!("unknown status {}", other)),
    }
    if let Err(why) = check(&reply, &flat.entries) {
        malformed(&why);
    }
    let out = build(&reply, &flat);
    clock.lap();
    clock.report(reply.tokens.len());
    out
}

/// The time of each step of a request, printed to stderr with the
/// `bench-timing` feature (for `bench/expansion.py`); free without it.
struct Clock {
    #[cfg(feature = "bench-timing")]
    laps: Vec<std::time::Instant>,
}

impl Clock {
    fn start() -> Clock {
        let mut clock = Clock {
            #[cfg(feature = "bench-timing")]
            laps: Vec::with_capacity(4),
        };
        clock.lap();
        clock
    }

    fn lap(&mut self) {
        #[cfg(feature = "bench-timing")]
        self.laps.push(std::time::Instant::now());
    }

    fn report(&self, _tokens: usize) {
        #[cfg(feature = "bench-timing")]
        {
            let ns = |i: usize| (self.laps[i + 1] - self.laps[i]).as_nanos();
            // One line per request: input walk, core, check and rebuild.
            eprintln!(
                "zel_derive timing: {} {} {} {}",
                ns(0),
                ns(1),
                ns(2),
                _tokens
            );
        }
    }
}

fn malformed(why: &str) -> ! {
    panic!("zel_derive: malformed output from the core: {}", why)
}

/// The input as the core sees it, plus the compiler's tree behind every entry.
#[derive(Default)]
struct Flat {
    entries: Vec<InEntry>,
    text: String,
    trees: Vec<TokenTree>,
}

impl Flat {
    fn push(&mut self, kind: u8, flag: u8, text: &str, tree: TokenTree) {
        // Entry indices travel as i32 spans, text offsets as u32.
        if self.entries.len() >= i32::MAX as usize
            || self.text.len() + text.len() > u32::MAX as usize
        {
            panic!("zel_derive: the definition is too large for the core to take");
        }
        self.entries.push(InEntry {
            kind,
            flag,
            reserved: 0,
            text_off: self.text.len() as u32,
            text_len: text.len() as u32,
        });
        self.text.push_str(text);
        self.trees.push(tree);
    }
}

fn flatten(input: TokenStream) -> Flat {
    let mut flat = Flat::default();
    // The group each level belongs to; the outermost level has none.
    let mut stack = vec![(input.into_iter(), None::<Group>)];
    while let Some((level, _)) = stack.last_mut() {
        match level.next() {
            Some(TokenTree::Group(group)) => {
                let inner = group.stream().into_iter();
                flat.push(
                    IN_OPEN,
                    delimiter_code(group.delimiter()),
                    "",
                    TokenTree::Group(group.clone()),
                );
                stack.push((inner, Some(group)));
            }
            Some(TokenTree::Ident(ident)) => {
                let text = ident.to_string();
                let (raw, name) = match text.strip_prefix("r#") {
                    Some(name) => (1, name),
                    None => (0, text.as_str()),
                };
                flat.push(IN_IDENT, raw, name, TokenTree::Ident(ident));
            }
            Some(TokenTree::Punct(punct)) => {
                let joint = match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                };
                let mut buf = [0; 4];
                let text: &str = punct.as_char().encode_utf8(&mut buf);
                flat.push(IN_PUNCT, joint, text, TokenTree::Punct(punct));
            }
            Some(TokenTree::Literal(literal)) => {
                let text = literal.to_string();
                flat.push(IN_LITERAL, 0, &text, TokenTree::Literal(literal));
            }
            None => {
                if let Some((_, Some(group))) = stack.pop() {
                    flat.push(
                        IN_CLOSE,
                        delimiter_code(group.delimiter()),
                        "",
                        TokenTree::Group(group),
                    );
                }
            }
        }
    }
    flat
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

/// What the core delivered, copied out of its memory.
#[derive(Default)]
struct Reply {
    calls: u32,
    status: u32,
    tokens: Vec<OutToken>,
    text: Vec<u8>,
    fault: Option<&'static str>,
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

/// Copies a C array; `None` when it cannot be a valid one.
fn copy<T: Copy>(ptr: *const T, len: usize) -> Option<Vec<T>> {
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
    // SAFETY: the core guarantees `len` initialised elements at `ptr` while
    // `deliver` runs; null, misaligned and impossibly long arrays were refused
    // above, and `T` is plain data valid for any bits.
    Some(unsafe { std::slice::from_raw_parts(ptr, len) }.to_vec())
}

fn text_of<'a>(blob: &'a [u8], t: &OutToken) -> Option<&'a str> {
    let start = t.text_off as usize;
    let end = start.checked_add(t.text_len as usize)?;
    str::from_utf8(blob.get(start..end)?).ok()
}

/// Checks all that `build` relies on, so that building cannot go wrong halfway.
fn check(reply: &Reply, entries: &[InEntry]) -> Result<(), String> {
    let mut depth = 0usize;
    for (i, t) in reply.tokens.iter().enumerate() {
        let fail = |why: String| Err(format!("token {}: {}", i, why));
        if t.span < -1 || (t.span >= 0 && t.span as usize >= entries.len()) {
            return fail(format!("span {} is not an input entry", t.span));
        }
        match t.kind {
            OUT_IDENT | OUT_PUNCT | OUT_LITERAL | OUT_STRING => {
                let text = match text_of(&reply.text, t) {
                    Some(text) => text,
                    None => return fail("its text is outside the text or not UTF-8".to_string()),
                };
                if (t.kind == OUT_IDENT || t.kind == OUT_PUNCT) && t.flag > 1 {
                    return fail(format!("flag {} is out of range", t.flag));
                }
                if t.kind == OUT_PUNCT && (text.len() != 1 || !PUNCT_CHARS.contains(text)) {
                    return fail(format!("{:?} is not a punctuation character", text));
                }
            }
            OUT_OPEN if t.flag > 3 => return fail(format!("delimiter {} is out of range", t.flag)),
            OUT_OPEN => depth += 1,
            OUT_CLOSE if depth == 0 => {
                return fail("a group is closed that was not opened".to_string())
            }
            OUT_CLOSE => depth -= 1,
            OUT_INPUT => match entries.get(t.input as usize) {
                None => return fail(format!("input entry {} does not exist", t.input)),
                Some(e) if e.kind == IN_CLOSE => {
                    return fail(format!("input entry {} is the end of a group", t.input))
                }
                Some(_) => {}
            },
            kind => return fail(format!("unknown kind {}", kind)),
        }
    }
    if depth != 0 {
        return Err(format!("groups left open at the end: {}", depth));
    }
    Ok(())
}

/// Rebuilds the checked tokens into the compiler's trees.
fn build(reply: &Reply, flat: &Flat) -> TokenStream {
    let mut literals: Vec<(String, Literal)> = Vec::new();
    let span_of = |s: i32| match usize::try_from(s) {
        Err(_) => Span::call_site(),
        Ok(i) => match &flat.trees[i] {
            TokenTree::Group(g) if flat.entries[i].kind == IN_CLOSE => g.span_close(),
            tree => tree.span(),
        },
    };
    // The outermost level is the bottom entry; its delimiter and span are unused.
    let mut stack: Vec<(Delimiter, Span, Vec<TokenTree>)> =
        vec![(Delimiter::None, Span::call_site(), Vec::new())];
    for t in &reply.tokens {
        // Re-emitted trees and group ends need neither a span nor a text.
        let (span, text) = match t.kind {
            OUT_INPUT | OUT_CLOSE => (Span::call_site(), ""),
            _ => (span_of(t.span), text_of(&reply.text, t).unwrap_or_default()),
        };
        let tree = match t.kind {
            OUT_IDENT if t.flag == 1 => TokenTree::Ident(Ident::new_raw(text, span)),
            OUT_IDENT => TokenTree::Ident(Ident::new(text, span)),
            OUT_PUNCT => {
                let spacing = if t.flag == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(text.chars().next().unwrap_or('?'), spacing);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            OUT_LITERAL => {
                // Lexing a literal asks the compiler; the generators make few
                // distinct ones (the `0` of `self.0`, dozens of times), so
                // each text is lexed once per request.
                let mut literal = match literals.iter().find(|(t, _)| t == text) {
                    Some((_, literal)) => literal.clone(),
                    None => match text.parse::<Literal>() {
                        Ok(literal) => {
                            if literals.len() < 8 {
                                literals.push((text.to_string(), literal.clone()));
                            }
                            literal
                        }
                        Err(_) => malformed(&format!("{:?} is not one literal", text)),
                    },
                };
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            OUT_STRING => {
                let mut literal = Literal::string(text);
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            OUT_OPEN => {
                let delimiter = match t.flag {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                stack.push((delimiter, span, Vec::new()));
                continue;
            }
            OUT_CLOSE => {
                let (delimiter, open_span, trees) = match stack.pop() {
                    Some(level) if !stack.is_empty() => level,
                    _ => malformed("unbalanced groups"),
                };
                let mut group = Group::new(delimiter, trees.into_iter().collect());
                group.set_span(open_span);
                TokenTree::Group(group)
            }
            _ => flat.trees[t.input as usize].clone(),
        };
        match stack.last_mut() {
            Some((_, _, trees)) => trees.push(tree),
            None => malformed("unbalanced groups"),
        }
    }
    match stack.pop() {
        Some((_, _, trees)) if stack.is_empty() => trees.into_iter().collect(),
        _ => malformed("unbalanced groups"),
    }
}

#[cfg(test)]
mod tests {
    //! The checks on the core's answer, fed malformed answers directly: they
    //! work on plain data, so they run outside a macro.
    use super::*;

    /// What a case is, its tokens, and None when accepted, else how the
    /// error starts and a word that names the reason.
    type Case<'a> = (&'a str, Vec<OutToken>, Option<(&'a str, &'a str)>);
    /// The arguments of one `deliver` call after the sink.
    type Call = (u32, *const OutToken, usize, *const u8, usize);

    fn entries(kinds: &[u8]) -> Vec<InEntry> {
        kinds
            .iter()
            .map(|&kind| InEntry {
                kind,
                flag: 0,
                reserved: 0,
                text_off: 0,
                text_len: 0,
            })
            .collect()
    }

    fn tok(kind: u8, flag: u8, span: i32, input: u32, text_off: u32, text_len: u32) -> OutToken {
        OutToken {
            kind,
            flag,
            reserved: 0,
            span,
            input,
            text_off,
            text_len,
        }
    }

    fn checked(tokens: Vec<OutToken>, text: &[u8], input: &[u8]) -> Result<(), String> {
        let reply = Reply {
            calls: 1,
            status: ZEL_OK,
            tokens,
            text: text.to_vec(),
            fault: None,
        };
        check(&reply, &entries(input))
    }

    #[test]
    fn answers_are_checked_in_full() {
        // The input: ident, punct, open, literal, close.
        let input = [IN_IDENT, IN_PUNCT, IN_OPEN, IN_LITERAL, IN_CLOSE];
        let text = b"abc;'\xff\xfe\xe2\x82\xac\"s\"";
        let ident = tok(OUT_IDENT, 0, -1, 0, 0, 3);
        let open = tok(OUT_OPEN, 1, -1, 0, 0, 0);
        let close = tok(OUT_CLOSE, 0, -1, 0, 0, 0);
        let cases: Vec<Case> = vec![
            ("nothing", vec![], None),
            ("a group", vec![open, ident, close], None),
            ("nested groups", vec![open, open, close, close], None),
            ("raw ident", vec![tok(OUT_IDENT, 1, -1, 0, 0, 3)], None),
            ("joint punct", vec![tok(OUT_PUNCT, 1, -1, 0, 3, 1)], None),
            ("lifetime quote", vec![tok(OUT_PUNCT, 0, -1, 0, 4, 1)], None),
            (
                "literal text",
                vec![tok(OUT_LITERAL, 0, -1, 0, 10, 3)],
                None,
            ),
            ("string value", vec![tok(OUT_STRING, 0, -1, 0, 7, 3)], None),
            (
                "empty string value",
                vec![tok(OUT_STRING, 0, -1, 0, 13, 0)],
                None,
            ),
            ("last span", vec![tok(OUT_IDENT, 0, 4, 0, 0, 3)], None),
            ("input leaf", vec![tok(OUT_INPUT, 0, -1, 0, 0, 0)], None),
            ("input group", vec![tok(OUT_INPUT, 0, -1, 2, 0, 0)], None),
            ("close first", vec![close], Some(("token 0:", "closed"))),
            (
                "close twice",
                vec![open, close, close],
                Some(("token 2:", "closed")),
            ),
            ("left open", vec![open, open, close], Some(("", "open"))),
            (
                "delimiter",
                vec![tok(OUT_OPEN, 4, -1, 0, 0, 0)],
                Some(("token 0:", "delimiter")),
            ),
            (
                "span below",
                vec![tok(OUT_IDENT, 0, -2, 0, 0, 3)],
                Some(("token 0:", "span")),
            ),
            (
                "span past",
                vec![tok(OUT_IDENT, 0, 5, 0, 0, 3)],
                Some(("token 0:", "span")),
            ),
            (
                "span max",
                vec![open, tok(OUT_CLOSE, 0, i32::MAX, 0, 0, 0)],
                Some(("token 1:", "span")),
            ),
            (
                "input past",
                vec![tok(OUT_INPUT, 0, -1, 5, 0, 0)],
                Some(("token 0:", "input")),
            ),
            (
                "input max",
                vec![tok(OUT_INPUT, 0, -1, u32::MAX, 0, 0)],
                Some(("token 0:", "input")),
            ),
            (
                "input close",
                vec![tok(OUT_INPUT, 0, -1, 4, 0, 0)],
                Some(("token 0:", "end of a group")),
            ),
            (
                "text past",
                vec![tok(OUT_IDENT, 0, -1, 0, 12, 2)],
                Some(("token 0:", "outside")),
            ),
            (
                "text offset max",
                vec![tok(OUT_STRING, 0, -1, 0, u32::MAX, 1)],
                Some(("token 0:", "outside")),
            ),
            (
                "text wraps",
                vec![tok(OUT_STRING, 0, -1, 0, 2, u32::MAX)],
                Some(("token 0:", "outside")),
            ),
            (
                "not UTF-8",
                vec![tok(OUT_IDENT, 0, -1, 0, 5, 2)],
                Some(("token 0:", "UTF-8")),
            ),
            (
                "cut UTF-8",
                vec![tok(OUT_STRING, 0, -1, 0, 7, 2)],
                Some(("token 0:", "UTF-8")),
            ),
            (
                "ident flag",
                vec![tok(OUT_IDENT, 2, -1, 0, 0, 3)],
                Some(("token 0:", "flag")),
            ),
            (
                "punct flag",
                vec![tok(OUT_PUNCT, 9, -1, 0, 3, 1)],
                Some(("token 0:", "flag")),
            ),
            (
                "punct of two",
                vec![tok(OUT_PUNCT, 0, -1, 0, 2, 2)],
                Some(("token 0:", "punctuation")),
            ),
            (
                "punct letter",
                vec![tok(OUT_PUNCT, 0, -1, 0, 0, 1)],
                Some(("token 0:", "punctuation")),
            ),
            (
                "punct empty",
                vec![tok(OUT_PUNCT, 0, -1, 0, 0, 0)],
                Some(("token 0:", "punctuation")),
            ),
            (
                "punct non-ASCII",
                vec![tok(OUT_PUNCT, 0, -1, 0, 7, 3)],
                Some(("token 0:", "punctuation")),
            ),
            (
                "unknown kind",
                vec![tok(7, 0, -1, 0, 0, 0)],
                Some(("token 0:", "kind 7")),
            ),
            (
                "kind max",
                vec![ident, tok(u8::MAX, 0, -1, 0, 0, 0)],
                Some(("token 1:", "kind 255")),
            ),
        ];
        for (what, tokens, expected) in cases {
            let got = checked(tokens, text, &input);
            match (expected, got) {
                (None, Ok(())) => {}
                (Some((start, word)), Err(why)) => {
                    assert!(
                        why.starts_with(start) && why.contains(word),
                        "{}: got {:?}",
                        what,
                        why
                    )
                }
                (expected, got) => panic!("{}: got {:?}, expected {:?}", what, got, expected),
            }
        }
    }

    fn delivered(calls: &[Call]) -> Reply {
        let mut reply = Reply::default();
        for &(status, tokens, count, text, len) in calls {
            deliver(
                (&mut reply as *mut Reply).cast(),
                status,
                tokens,
                count,
                text,
                len,
            );
        }
        reply
    }

    #[test]
    fn deliveries_are_copied_once_and_only_when_valid() {
        let tokens = [
            tok(OUT_IDENT, 0, -1, 0, 0, 1),
            tok(OUT_PUNCT, 0, -1, 0, 1, 1),
        ];
        let text = b"x;";
        let good = (
            ZEL_OK,
            tokens.as_ptr(),
            tokens.len(),
            text.as_ptr(),
            text.len(),
        );

        let once = delivered(&[good]);
        assert_eq!((once.calls, once.status, once.fault), (1, ZEL_OK, None));
        assert_eq!(once.tokens.len(), 2);
        assert_eq!(once.text, b"x;");

        // A second answer is counted but never replaces the first.
        let twice = delivered(&[good, (ZEL_ABORT, std::ptr::null(), 0, b"no".as_ptr(), 2)]);
        assert_eq!(
            (twice.calls, twice.status, twice.tokens.len()),
            (2, ZEL_OK, 2)
        );

        let empty = delivered(&[(ZEL_ABORT_NO_TEXT, std::ptr::null(), 0, std::ptr::null(), 0)]);
        assert_eq!(
            (
                empty.calls,
                empty.fault,
                empty.tokens.len(),
                empty.text.len()
            ),
            (1, None, 0, 0)
        );

        // Arrays that cannot be valid are refused before anything is read.
        let bytes = [0u8; 64];
        let misaligned = bytes
            .as_ptr()
            .wrapping_add(1 + bytes.as_ptr().align_offset(4))
            as *const OutToken;
        let bad: [(&str, Call); 4] = [
            (
                "null tokens",
                (ZEL_OK, std::ptr::null(), 1, text.as_ptr(), 2),
            ),
            (
                "null text",
                (ZEL_OK, tokens.as_ptr(), 2, std::ptr::null(), 5),
            ),
            (
                "misaligned tokens",
                (ZEL_OK, misaligned, 1, text.as_ptr(), 2),
            ),
            (
                "impossible length",
                (ZEL_OK, tokens.as_ptr(), usize::MAX, text.as_ptr(), 2),
            ),
        ];
        for (what, call) in bad {
            let reply = delivered(&[call]);
            assert_eq!(reply.calls, 1, "{}", what);
            assert!(reply.fault.is_some(), "{}: accepted", what);
            assert!(
                reply.tokens.is_empty() && reply.text.is_empty(),
                "{}: copied",
                what
            );
        }

        // Without a sink there is nothing to write to; the call must not fault.
        deliver(
            std::ptr::null_mut(),
            ZEL_OK,
            tokens.as_ptr(),
            tokens.len(),
            text.as_ptr(),
            text.len(),
        );
    }
}

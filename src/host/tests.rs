//! The checks on the core's answer, fed malformed answers directly: they
//! work on plain data, so they run outside a macro. And the tables that
//! this file and `lib.rs` share with `abi/wire.h` and `bridge.h`, read
//! from the headers.

use super::*;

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

/// `build` on an answer to a request of `input`'s entry kinds: `Ok` when
/// every check passed, else the fault it panicked with. Outside a macro the
/// compiler's token API panics, so an answer that passes shows as `build`
/// returning or as any panic other than a fault's, and a fault is seen only
/// before the first tree is made (a leaf, or a group at its close).
fn checked(tokens: Vec<OutToken>, text: &[u8], input: &[u8]) -> Result<(), String> {
    let reply = Reply {
        calls: 1,
        status: ZEL_OK,
        tokens,
        text: text.to_vec(),
        fault: None,
    };
    let flat = Flat {
        entries: entries(input),
        text: String::new(),
        input_trees: Vec::new(),
        spans: Vec::new(),
    };
    match panic::catch_unwind(AssertUnwindSafe(|| drop(build(&reply, &flat)))) {
        Ok(()) => Ok(()),
        Err(payload) => {
            let text = panic_text(payload);
            match text.contains("fault of zel_derive") {
                true => Err(text),
                false => Ok(()),
            }
        }
    }
}

/// What `build` panics with for a malformed answer, refused for `why`.
fn refused(why: &str) -> String {
    fault_message(&format!("malformed output from the core: {}", why))
}

/// The message a panic carried.
fn panic_text(payload: Box<dyn std::any::Any + Send>) -> String {
    match payload.downcast::<String>() {
        Ok(text) => *text,
        Err(payload) => payload
            .downcast_ref::<&str>()
            .map_or_else(String::new, |text| text.to_string()),
    }
}

#[test]
fn answers_are_checked_in_full() {
    let input = [
        ZEL_IN_IDENT,
        ZEL_IN_PUNCT,
        ZEL_IN_OPEN,
        ZEL_IN_LITERAL,
        ZEL_IN_CLOSE,
    ];
    // abc 0..3, `;` 3, `'` 4, `€` 5..8, `"s"` 8..11.
    let text = "abc;'\u{20ac}\"s\"".as_bytes();
    let ident = tok(ZEL_OUT_IDENT, 0, -1, 0, 0, 3);
    let open = tok(ZEL_OUT_OPEN, 1, -1, 0, 0, 0);
    let close = tok(ZEL_OUT_CLOSE, 0, -1, 0, 0, 0);
    let punct = |flag, off, len| tok(ZEL_OUT_PUNCT, flag, -1, 0, off, len);
    let string = |off, len| tok(ZEL_OUT_STRING, 0, -1, 0, off, len);
    let input_tok = |entry| tok(ZEL_OUT_INPUT, 0, -1, entry, 0, 0);
    let ident_with = |flag, span, off, len| tok(ZEL_OUT_IDENT, flag, span, 0, off, len);
    // What a case is, its tokens, and the refusal it must give.
    let cases: Vec<(&str, Vec<OutToken>, Result<(), &str>)> = vec![
        ("nothing", vec![], Ok(())),
        ("a group", vec![open, ident, close], Ok(())),
        ("nested groups", vec![open, open, close, close], Ok(())),
        ("raw ident", vec![ident_with(1, -1, 0, 3)], Ok(())),
        ("joint punct", vec![punct(1, 3, 1)], Ok(())),
        ("lifetime quote", vec![punct(0, 4, 1)], Ok(())),
        (
            "literal text",
            vec![tok(ZEL_OUT_LITERAL, 0, -1, 0, 8, 3)],
            Ok(()),
        ),
        ("string value", vec![string(5, 3)], Ok(())),
        ("empty string value at the end", vec![string(11, 0)], Ok(())),
        ("last span", vec![ident_with(0, 4, 0, 3)], Ok(())),
        ("mixed site", vec![ident_with(0, -2, 0, 3)], Ok(())),
        ("input leaf", vec![input_tok(0)], Ok(())),
        ("input group", vec![input_tok(2)], Ok(())),
        (
            "close first",
            vec![close],
            Err("token 0 (Close): a group is closed that was not opened"),
        ),
        (
            "left open",
            vec![open, open],
            Err("groups left open at the end: 2"),
        ),
        (
            "delimiter",
            vec![tok(ZEL_OUT_OPEN, 4, -1, 0, 0, 0)],
            Err("token 0 (Open): delimiter 4 is out of range"),
        ),
        (
            "span below",
            vec![ident_with(0, -3, 0, 3)],
            Err("token 0 (Ident): span -3 is not an input entry"),
        ),
        (
            "span past",
            vec![ident_with(0, 5, 0, 3)],
            Err("token 0 (Ident): span 5 is not an input entry"),
        ),
        (
            "span max",
            vec![open, tok(ZEL_OUT_CLOSE, 0, i32::MAX, 0, 0, 0)],
            Err("token 1 (Close): span 2147483647 is not an input entry"),
        ),
        (
            "input past",
            vec![input_tok(5)],
            Err("token 0 (Input): input entry 5 does not exist"),
        ),
        (
            "input max",
            vec![input_tok(u32::MAX)],
            Err("token 0 (Input): input entry 4294967295 does not exist"),
        ),
        (
            "input close",
            vec![input_tok(4)],
            Err("token 0 (Input): input entry 4 is a Close, the end of a group"),
        ),
        (
            "text past",
            vec![ident_with(0, -1, 10, 2)],
            Err("token 0 (Ident): its text 10..12 is outside the text of 11 bytes"),
        ),
        (
            "text offset max",
            vec![string(u32::MAX, 1)],
            Err(
                "token 0 (String): its text 4294967295..4294967296 is outside the text of 11 bytes",
            ),
        ),
        (
            "text wraps",
            vec![string(2, u32::MAX)],
            Err("token 0 (String): its text 2..4294967297 is outside the text of 11 bytes"),
        ),
        (
            "cut UTF-8 at the end",
            vec![string(5, 2)],
            Err("token 0 (String): its text 5..7 splits a character"),
        ),
        (
            "cut UTF-8 at the start",
            vec![ident_with(0, -1, 6, 2)],
            Err("token 0 (Ident): its text 6..8 splits a character"),
        ),
        (
            "ident flag",
            vec![ident_with(2, -1, 0, 3)],
            Err("token 0 (Ident): flag 2 is out of range"),
        ),
        (
            "punct flag",
            vec![punct(9, 3, 1)],
            Err("token 0 (Punct): flag 9 is out of range"),
        ),
        (
            "punct of two",
            vec![punct(0, 3, 2)],
            Err("token 0 (Punct): \";'\" is not a punctuation character"),
        ),
        (
            "punct letter",
            vec![punct(0, 0, 1)],
            Err("token 0 (Punct): \"a\" is not a punctuation character"),
        ),
        (
            "punct empty",
            vec![punct(0, 0, 0)],
            Err("token 0 (Punct): \"\" is not a punctuation character"),
        ),
        (
            "punct non-ASCII",
            vec![punct(0, 5, 3)],
            Err("token 0 (Punct): \"\u{20ac}\" is not a punctuation character"),
        ),
        (
            "unknown kind",
            vec![tok(7, 0, -1, 0, 0, 0)],
            Err("token 0: unknown kind 7"),
        ),
        (
            "kind max",
            vec![open, tok(u8::MAX, 0, -1, 0, 0, 0)],
            Err("token 1: unknown kind 255"),
        ),
    ];
    for (what, tokens, expected) in cases {
        let got = checked(tokens, text, &input);
        assert_eq!(got, expected.map_err(refused), "{}", what);
    }

    // The text is checked as a whole, whether or not a token uses it.
    for (what, text, expected) in [
        (
            "not UTF-8",
            &b"ab\xffc"[..],
            "the text is not UTF-8 from byte 2",
        ),
        (
            "cut at the end",
            &b"ab\xe2\x82"[..],
            "the text is not UTF-8 from byte 2",
        ),
    ] {
        let got = checked(vec![ident_with(0, -1, 0, 2)], text, &input);
        assert_eq!(got, Err(refused(expected)), "{}", what);
    }
}

/// What `checked` cannot reach, a fault after a group has closed: the depth
/// `check_token` keeps follows the groups.
#[test]
fn a_close_past_the_groups_is_refused() {
    let entries = entries(&[]);
    let (open, close) = (
        tok(ZEL_OUT_OPEN, 0, -1, 0, 0, 0),
        tok(ZEL_OUT_CLOSE, 0, -1, 0, 0, 0),
    );
    let mut depth = 0;
    let faults: Vec<bool> = [open, open, close, close, close]
        .iter()
        .map(|t| check_token(t, b"", &entries, &mut depth).is_some())
        .collect();
    assert_eq!(faults, [false, false, false, false, true]);
    assert_eq!(depth, 0);
}

#[test]
fn the_short_punct_check_agrees_with_check_token() {
    let input = entries(&[ZEL_IN_IDENT, ZEL_IN_PUNCT]);
    // `;` 0, `a` 1, `€` 2..5, `'` 5.
    let text = ";a\u{20ac}'".as_bytes();
    let mut tried = 0;
    for span in [i32::MIN, -3, -2, -1, 0, 1, 2, i32::MAX] {
        for text_off in [0, 1, 2, 3, 5, 6, u32::MAX] {
            for text_len in [0, 1, 2, 3, u32::MAX] {
                for flag in [0, 1, 2, u8::MAX] {
                    let t = tok(ZEL_OUT_PUNCT, flag, span, 0, text_off, text_len);
                    let passes = check_token(&t, text, &input, &mut 0).is_none();
                    assert_eq!(
                        punct_ok(&t, text, input.len()),
                        passes,
                        "span {} text {}+{} flag {}",
                        span,
                        text_off,
                        text_len,
                        flag
                    );
                    tried += passes as usize;
                }
            }
        }
    }
    // Both punctuation bytes, alone and joint, under each of the four spans.
    assert_eq!(tried, 2 * 2 * 4);
}

fn delivered(calls: &[Call]) -> Reply {
    let mut reply = Reply::new();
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
        tok(ZEL_OUT_IDENT, 0, -1, 0, 0, 1),
        tok(ZEL_OUT_PUNCT, 0, -1, 0, 1, 1),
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
    let twice = delivered(&[good, (ZEL_FAULT, std::ptr::null(), 0, b"no".as_ptr(), 2)]);
    assert_eq!(
        (twice.calls, twice.status, twice.tokens.len()),
        (2, ZEL_OK, 2)
    );

    let empty = delivered(&[(ZEL_FAULT_NO_TEXT, std::ptr::null(), 0, std::ptr::null(), 0)]);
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
        .wrapping_add(1 + bytes.as_ptr().align_offset(4)) as *const OutToken;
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

    // Without a sink the call is dropped whole: after a delivery to a reply
    // it changes nothing there, and its arrays, which point at no memory,
    // are never read.
    let mut reply = Reply::new();
    let sink = (&mut reply as *mut Reply).cast();
    let nowhere = std::ptr::NonNull::<OutToken>::dangling().as_ptr();
    deliver(sink, good.0, good.1, good.2, good.3, good.4);
    deliver(
        std::ptr::null_mut(),
        ZEL_FAULT,
        nowhere,
        1 << 20,
        nowhere.cast(),
        1 << 20,
    );
    assert_eq!((reply.calls, reply.status, reply.fault), (1, ZEL_OK, None));
    assert_eq!((reply.tokens.len(), &reply.text[..]), (2, &b"x;"[..]));
}

/// The input of a request, from (kind, flag, text) entries; none of it
/// needs the compiler.
fn flat_of(leaves: &[(u8, u8, &str)]) -> Flat {
    let mut flat = Flat {
        entries: Vec::new(),
        text: String::new(),
        input_trees: Vec::new(),
        spans: Vec::new(),
    };
    for &(kind, flag, text) in leaves {
        flat.entries.push(InEntry {
            kind,
            flag,
            reserved: 0,
            text_off: flat.text.len() as u32,
            text_len: text.len() as u32,
        });
        flat.text.push_str(text);
    }
    flat
}

/// Through the real core: a refused definition comes back as a
/// `compile_error!`, while a request the core cannot serve, the one fault
/// this side can provoke, panics in the form of every fault of zel_derive.
#[test]
fn refusals_are_answers_and_faults_panic() {
    let (ident, punct) = (ZEL_IN_IDENT, ZEL_IN_PUNCT);
    let paren = |kind| (kind, ZEL_DELIM_PAREN, "");
    // `struct P(u8, u8);`
    let pair = flat_of(&[
        (ident, 0, "struct"),
        (ident, 0, "P"),
        paren(ZEL_IN_OPEN),
        (ident, 0, "u8"),
        (punct, ZEL_SPACING_ALONE, ","),
        (ident, 0, "u8"),
        paren(ZEL_IN_CLOSE),
        (punct, ZEL_SPACING_ALONE, ";"),
    ]);
    let reply = call_core(Derive::Zero, &pair);
    let words: Vec<(&[u8], i32)> = reply
        .tokens
        .iter()
        .filter(|t| t.kind != ZEL_OUT_CLOSE)
        .map(|t| {
            let off = t.text_off as usize;
            (&reply.text[off..off + t.text_len as usize], t.span)
        })
        .collect();
    let call_site = |text: &'static str| (text.as_bytes(), ZEL_SPAN_CALL_SITE);
    assert_eq!(
        words,
        [
            call_site(":"),
            call_site(":"),
            call_site("core"),
            call_site(":"),
            call_site(":"),
            call_site("compile_error"),
            call_site("!"),
            call_site(""),
            call_site("This trait can only be derived for newtypes"),
        ]
    );

    // An entry whose text lies past the end of the text.
    let mut broken = flat_of(&[(ident, 0, "struct"), (ident, 0, "P")]);
    broken.entries[1].text_off = 100;
    let got = panic::catch_unwind(AssertUnwindSafe(|| call_core(Derive::Zero, &broken)));
    let text = panic_text(got.err().expect("the fault panics"));
    let words = "the core refused its input: input token 1 has its text outside the text buffer";
    assert_eq!(text, fault_message(words));
    assert!(
        text.starts_with("zel_derive failed (")
            && text.ends_with(
                "this is a fault of zel_derive, not of the code it was given: \
                 please report it, with the definition being derived"
            ),
        "{}",
        text
    );
}

/// The C side of the wire format (abi/wire.h and bridge.h) without
/// its comments.
fn header() -> String {
    let mut out = String::new();
    let both = [
        include_str!("../../cpp/abi/wire.h"),
        include_str!("../../cpp/abi/bridge.h"),
    ]
    .concat();
    let mut rest = both.as_str();
    loop {
        // Whichever comment comes first.
        let block = rest.find("/*").unwrap_or(usize::MAX);
        let line = rest.find("//").unwrap_or(usize::MAX);
        let at = block.min(line);
        if at == usize::MAX {
            break;
        }
        out.push_str(&rest[..at]);
        rest = if block < line {
            &rest[block + rest[block..].find("*/").expect("closed comment") + 2..]
        } else {
            &rest[line + rest[line..].find('\n').unwrap_or(rest.len() - line)..]
        };
    }
    out.push_str(rest);
    out
}

#[test]
fn wire_format_matches_bridge_h() {
    let header = header();
    let mut numbers = Vec::new();
    let mut punct_chars = None;
    for line in header.lines() {
        if let Some(define) = line.trim().strip_prefix("#define ") {
            let (name, value) = define.split_once(' ').unwrap_or((define, ""));
            let value = value.trim();
            if name == "ZEL_PUNCT_CHARS" {
                punct_chars = Some(value.trim_matches('"').to_string());
            } else if let Ok(n) = value.trim_matches(&['(', ')'][..]).parse::<i64>() {
                numbers.push((name.to_string(), n));
            }
            continue;
        }
        // Enumerators: `NAME = value` between `{`, `,` and `}`.
        for part in line.split(['{', ',', '}']) {
            if let Some((name, value)) = part.split_once('=') {
                let name = name.trim().trim_start_matches("enum").trim();
                if name.starts_with("ZEL_") {
                    let value = value.trim().trim_end_matches(';').trim();
                    numbers.push((name.to_string(), value.parse().expect(value)));
                }
            }
        }
    }
    let mut ours: Vec<(String, i64)> = WIRE.iter().map(|&(n, v)| (n.to_string(), v)).collect();
    numbers.sort();
    ours.sort();
    assert_eq!(ours, numbers, "host.rs against bridge.h");
    assert_eq!(punct_chars.as_deref(), Some(ZEL_PUNCT_CHARS));
    // The kind names follow the numbers.
    for (names, prefix) in [(&IN_KINDS[..], "ZEL_IN_"), (&OUT_KINDS[..], "ZEL_OUT_")] {
        let kinds: Vec<&(&str, i64)> = WIRE.iter().filter(|(n, _)| n.starts_with(prefix)).collect();
        assert_eq!(kinds.len(), names.len(), "{}", prefix);
        for (name, value) in kinds {
            assert_eq!(
                names[*value as usize].to_uppercase(),
                name[prefix.len()..],
                "{}",
                name
            );
        }
    }
}

#[test]
fn derive_numbers_match_bridge_h() {
    let header = header();
    let list = &header[header.find("#define ZEL_DERIVES(X)").expect("ZEL_DERIVES")..];
    let list = &list[..list.find("\n\n").unwrap_or(list.len())];
    let core: Vec<&str> = list
        .split("X(")
        .skip(1)
        .map(|item| &item[..item.find(')').expect("X(name)")])
        .collect();
    assert!(core.len() > 1, "{:?}", core);

    let lib = include_str!("../lib.rs");
    let body = &lib[lib.find("pub(crate) enum Derive {").expect("enum Derive")..];
    let body = &body[body.find('{').unwrap() + 1..body.find('}').unwrap()];
    // Without `=`, a variant's number is its position.
    assert!(!body.contains('='), "{}", body);
    let variants: Vec<&str> = body
        .split(',')
        .map(str::trim)
        .filter(|v| !v.is_empty())
        .collect();
    let between = |text: &'static str, start: &str, ends: &[char]| -> Vec<&'static str> {
        text.split(start)
            .skip(1)
            .map(|s| &s[..s.find(ends).expect(start)])
            .collect()
    };
    let derives = between(lib, "#[proc_macro_derive(", &[',', ')']);
    let calls = between(lib, "host::expand(Derive::", &[',']);
    assert_eq!(variants, core, "enum Derive against ZEL_DERIVES");
    assert_eq!(
        derives, core,
        "#[proc_macro_derive] names against ZEL_DERIVES"
    );
    assert_eq!(calls, core, "the derive each macro asks for");
}

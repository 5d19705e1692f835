//! Builds the fixture crate of refused definitions and checks the compiler's
//! errors one by one against the `//~ ERROR message` markers in its source:
//! each marker must get its message on its own line, and no other error may
//! appear.
//!
//! The fixture is copied out of the source tree first, so that its build
//! leaves no lock file behind there.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

const MARKER: &str = "//~ ERROR ";

#[derive(Debug)]
struct Expected {
    line: u64,
    message: String,
}

#[derive(Debug)]
struct Reported {
    line: u64,
    /// The main message and those of its notes; a derive that panics says
    /// "proc-macro derive panicked" with the panic's text in a `help` note.
    texts: Vec<String>,
    rendered: String,
}

fn expected_errors(source: &str) -> Vec<Expected> {
    let mut out = Vec::new();
    for (i, line) in source.lines().enumerate() {
        if let Some(at) = line.find(MARKER) {
            out.push(Expected {
                line: i as u64 + 1,
                message: line[at + MARKER.len()..].trim().to_string(),
            });
        }
    }
    out
}

/// Writes the fixture into `dir` with its relative dependency paths made
/// absolute, since the copy sits elsewhere.
fn copy_fixture(from: &Path, dir: &Path, root: &Path) -> String {
    fs::create_dir_all(dir.join("src")).unwrap();
    let manifest = fs::read_to_string(from.join("Cargo.toml")).unwrap();
    // A TOML basic string: backslashes (Windows paths) must be doubled.
    let root_text = root.to_str().expect("a UTF-8 path").replace('\\', "\\\\");
    let manifest = manifest.replace("\"../../..", &format!("\"{}", root_text));
    fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    let source = fs::read_to_string(from.join("src/lib.rs")).unwrap();
    fs::write(dir.join("src/lib.rs"), &source).unwrap();
    source
}

#[test]
fn every_refusal_gives_its_message_at_its_derive() {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let tmp = PathBuf::from(env!("CARGO_TARGET_TMPDIR"));
    let crate_dir = tmp.join("failures");
    let source = copy_fixture(&root.join("tests/fixtures/failures"), &crate_dir, &root);
    let expected = expected_errors(&source);
    assert!(expected.len() > 100, "the markers were not found");

    let output = Command::new(env!("CARGO"))
        .arg("build")
        .arg("--offline")
        .arg("--message-format=json")
        .arg("--manifest-path")
        .arg(crate_dir.join("Cargo.toml"))
        .arg("--target-dir")
        .arg(tmp.join("failures-target"))
        .output()
        .expect("cargo runs");
    let stdout = String::from_utf8(output.stdout).expect("UTF-8 output");
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        !output.status.success(),
        "the fixture compiled:\n{}",
        stderr
    );

    let reported = reported_errors(&stdout);
    assert!(
        !reported.is_empty(),
        "no diagnostics from cargo; its stderr:\n{}",
        stderr
    );

    let mut unmatched: Vec<Option<Reported>> = reported.into_iter().map(Some).collect();
    let mut missing = Vec::new();
    for e in &expected {
        let found = unmatched.iter_mut().find(|r| match r {
            Some(r) => r.line == e.line && r.texts.contains(&e.message),
            None => false,
        });
        match found {
            Some(slot) => *slot = None,
            None => missing.push(e),
        }
    }
    let unexpected: Vec<Reported> = unmatched.into_iter().flatten().collect();

    let mut report = String::new();
    for e in &missing {
        report += &format!("line {}: expected `{}`, got none\n", e.line, e.message);
        for r in unexpected.iter().filter(|r| r.line == e.line) {
            report += &format!("    the line has instead: {:?}\n", r.texts);
        }
    }
    for r in &unexpected {
        report += &format!("line {}: unexpected error\n{}\n", r.line, r.rendered);
    }
    assert!(
        report.is_empty(),
        "{} missing, {} unexpected:\n{}",
        missing.len(),
        unexpected.len(),
        report
    );
}

/// The errors among cargo's JSON messages (one object a line), with the
/// first line of their primary span in the fixture.
fn reported_errors(stdout: &str) -> Vec<Reported> {
    let mut out = Vec::new();
    for line in stdout.lines().filter(|l| l.starts_with('{')) {
        let value = Json::parse(line).unwrap_or_else(|e| panic!("bad JSON ({}): {}", e, line));
        if value.get("reason").and_then(Json::as_str) != Some("compiler-message") {
            continue;
        }
        let diagnostic = match value.get("message") {
            Some(d) => d,
            None => continue,
        };
        if diagnostic.get("level").and_then(Json::as_str) != Some("error") {
            continue;
        }
        let message = diagnostic
            .get("message")
            .and_then(Json::as_str)
            .unwrap_or("")
            .to_string();
        let rendered = diagnostic
            .get("rendered")
            .and_then(Json::as_str)
            .unwrap_or(&message)
            .to_string();
        let spans = diagnostic.get("spans").map(Json::items).unwrap_or(&[]);
        let primary = spans
            .iter()
            .find(|s| s.get("is_primary") == Some(&Json::Bool(true)));
        let line = match primary
            .and_then(|s| s.get("line_start"))
            .and_then(Json::as_u64)
        {
            Some(n) => n,
            // The closing count ("aborting due to ...") has no place.
            None if message.starts_with("aborting due to") => continue,
            None => 0,
        };
        let mut texts = vec![message];
        for child in diagnostic.get("children").map(Json::items).unwrap_or(&[]) {
            if let Some(text) = child.get("message").and_then(Json::as_str) {
                texts.push(text.strip_prefix("message: ").unwrap_or(text).to_string());
            }
        }
        out.push(Reported {
            line,
            texts,
            rendered,
        });
    }
    out
}

/// Just enough JSON for cargo's messages.
#[derive(Debug, PartialEq)]
enum Json {
    Null,
    Bool(bool),
    Number(String),
    Str(String),
    Array(Vec<Json>),
    Object(Vec<(String, Json)>),
}

impl Json {
    fn parse(text: &str) -> Result<Json, String> {
        let mut p = Parser {
            bytes: text.as_bytes(),
            at: 0,
        };
        let value = p.value()?;
        p.space();
        if p.at != p.bytes.len() {
            return Err(format!("trailing text at {}", p.at));
        }
        Ok(value)
    }

    fn get(&self, key: &str) -> Option<&Json> {
        match self {
            Json::Object(fields) => fields.iter().find(|(k, _)| k == key).map(|(_, v)| v),
            _ => None,
        }
    }

    fn as_str(&self) -> Option<&str> {
        match self {
            Json::Str(s) => Some(s),
            _ => None,
        }
    }

    fn as_u64(&self) -> Option<u64> {
        match self {
            Json::Number(n) => n.parse().ok(),
            _ => None,
        }
    }

    fn items(&self) -> &[Json] {
        match self {
            Json::Array(items) => items,
            _ => &[],
        }
    }
}

struct Parser<'a> {
    bytes: &'a [u8],
    at: usize,
}

impl Parser<'_> {
    fn space(&mut self) {
        while self.at < self.bytes.len()
            && matches!(self.bytes[self.at], b' ' | b'\t' | b'\n' | b'\r')
        {
            self.at += 1;
        }
    }

    fn next(&mut self) -> Result<u8, String> {
        let b = *self.bytes.get(self.at).ok_or("unexpected end")?;
        self.at += 1;
        Ok(b)
    }

    fn expect(&mut self, b: u8) -> Result<(), String> {
        self.space();
        let got = self.next()?;
        if got == b {
            Ok(())
        } else {
            Err(format!(
                "expected `{}` at {}, found `{}`",
                b as char,
                self.at - 1,
                got as char
            ))
        }
    }

    fn word(&mut self, word: &str, value: Json) -> Result<Json, String> {
        if self.bytes[self.at..].starts_with(word.as_bytes()) {
            self.at += word.len();
            Ok(value)
        } else {
            Err(format!("bad literal at {}", self.at))
        }
    }

    fn value(&mut self) -> Result<Json, String> {
        self.space();
        match *self.bytes.get(self.at).ok_or("unexpected end")? {
            b'{' => {
                self.at += 1;
                let mut fields = Vec::new();
                self.space();
                if self.bytes.get(self.at) == Some(&b'}') {
                    self.at += 1;
                    return Ok(Json::Object(fields));
                }
                loop {
                    self.expect(b'"')?;
                    let key = self.string()?;
                    self.expect(b':')?;
                    fields.push((key, self.value()?));
                    self.space();
                    match self.next()? {
                        b',' => continue,
                        b'}' => return Ok(Json::Object(fields)),
                        other => {
                            return Err(format!(
                                "bad object at {}: `{}`",
                                self.at - 1,
                                other as char
                            ))
                        }
                    }
                }
            }
            b'[' => {
                self.at += 1;
                let mut items = Vec::new();
                self.space();
                if self.bytes.get(self.at) == Some(&b']') {
                    self.at += 1;
                    return Ok(Json::Array(items));
                }
                loop {
                    items.push(self.value()?);
                    self.space();
                    match self.next()? {
                        b',' => continue,
                        b']' => return Ok(Json::Array(items)),
                        other => {
                            return Err(format!(
                                "bad array at {}: `{}`",
                                self.at - 1,
                                other as char
                            ))
                        }
                    }
                }
            }
            b'"' => {
                self.at += 1;
                self.string().map(Json::Str)
            }
            b't' => self.word("true", Json::Bool(true)),
            b'f' => self.word("false", Json::Bool(false)),
            b'n' => self.word("null", Json::Null),
            _ => {
                let start = self.at;
                while self.at < self.bytes.len()
                    && matches!(
                        self.bytes[self.at],
                        b'-' | b'+' | b'.' | b'e' | b'E' | b'0'..=b'9'
                    )
                {
                    self.at += 1;
                }
                if start == self.at {
                    return Err(format!(
                        "unexpected `{}` at {}",
                        self.bytes[start] as char, start
                    ));
                }
                Ok(Json::Number(
                    String::from_utf8_lossy(&self.bytes[start..self.at]).into_owned(),
                ))
            }
        }
    }

    /// The rest of a string whose opening quote has been read.
    fn string(&mut self) -> Result<String, String> {
        let mut out: Vec<u8> = Vec::new();
        loop {
            match self.next()? {
                b'"' => return String::from_utf8(out).map_err(|e| e.to_string()),
                b'\\' => {
                    let c = match self.next()? {
                        b'"' => '"',
                        b'\\' => '\\',
                        b'/' => '/',
                        b'b' => '\u{8}',
                        b'f' => '\u{c}',
                        b'n' => '\n',
                        b'r' => '\r',
                        b't' => '\t',
                        b'u' => {
                            let high = self.hex4()?;
                            let code = if (0xd800..0xdc00).contains(&high) {
                                // A pair of UTF-16 halves spells one character.
                                if self.next()? != b'\\' || self.next()? != b'u' {
                                    return Err("lone surrogate".to_string());
                                }
                                let low = self.hex4()?;
                                if !(0xdc00..0xe000).contains(&low) {
                                    return Err("bad surrogate pair".to_string());
                                }
                                0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00)
                            } else {
                                high
                            };
                            char::from_u32(code).ok_or("bad \\u escape")?
                        }
                        other => return Err(format!("bad escape `\\{}`", other as char)),
                    };
                    let mut buf = [0; 4];
                    out.extend_from_slice(c.encode_utf8(&mut buf).as_bytes());
                }
                b => out.push(b),
            }
        }
    }

    fn hex4(&mut self) -> Result<u32, String> {
        let mut n = 0;
        for _ in 0..4 {
            let d = (self.next()? as char).to_digit(16).ok_or("bad hex digit")?;
            n = n * 16 + d;
        }
        Ok(n)
    }
}

#[test]
fn json_reader() {
    let v = Json::parse(r#" {"a": [1, -2.5e3, true, false, null, {}], "s": "q\"\\\/\n\t\u00e9\ud83d\ude00x", "e": []} "#)
        .unwrap();
    assert_eq!(
        v.get("a").map(Json::items).unwrap(),
        &[
            Json::Number("1".into()),
            Json::Number("-2.5e3".into()),
            Json::Bool(true),
            Json::Bool(false),
            Json::Null,
            Json::Object(Vec::new())
        ][..]
    );
    assert_eq!(
        v.get("s").and_then(Json::as_str),
        Some("q\"\\/\n\t\u{e9}\u{1f600}x")
    );
    assert_eq!(v.get("e"), Some(&Json::Array(Vec::new())));
    assert_eq!(Json::parse("12").unwrap().as_u64(), Some(12));
    for bad in &[
        r#"{"a" 1}"#,
        r#"["a""#,
        r#""\q""#,
        r#""\ud83d""#,
        "[1,]x",
        "{} {}",
    ] {
        assert!(Json::parse(bad).is_err(), "{}", bad);
    }

    let line = r#"{"reason":"compiler-message","message":{"message":"proc-macro derive panicked","level":"error","spans":[{"is_primary":false,"line_start":1},{"is_primary":true,"line_start":7}],"children":[{"message":"message: `\"a\"` is bad","level":"help","spans":[],"children":[]}],"rendered":"r"}}"#;
    let reported = reported_errors(&format!(
        "{}\n{}\n",
        line, r#"{"reason":"build-finished","success":false}"#
    ));
    assert_eq!(reported.len(), 1);
    assert_eq!(reported[0].line, 7);
    assert_eq!(
        reported[0].texts,
        vec![
            "proc-macro derive panicked".to_string(),
            "`\"a\"` is bad".to_string()
        ]
    );
}

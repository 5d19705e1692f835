//! What rust-analyzer shows: its proc-macro server, the one in the running
//! toolchain's `libexec`, loads the derives and expands definitions given
//! as its token trees. A refusal must come back as the `compile_error!` the
//! editor reports, every token of it at the culprit's span, as the compiler
//! has it. The server's wire format changes between its versions: this
//! speaks version 6 and skips, by name, any other or a toolchain without
//! the server.

mod support;

use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

use support::json::Json;

/// The server's API version this test encodes for.
const API_VERSION: u64 = 6;
/// The token ids the server is told stand for the call and mixed sites.
const CALL_SITE: u32 = 1000;
const MIXED_SITE: u32 = 1001;

/// A token of the input, with the id that is its span.
enum Tok {
    Ident(&'static str),
    Punct(char),
    /// A literal's kind in the server's numbering (3 an integer, 5 a
    /// string, whose text leaves out the quotes) and text.
    Literal(u32, &'static str),
    /// A delimiter in the server's numbering (1 parentheses, 2 braces,
    /// 3 brackets) and what it holds.
    Group(u32, Vec<Tok>),
}

fn ident(text: &'static str) -> Tok {
    Tok::Ident(text)
}

/// How many tokens `t` is, itself and all it holds.
fn size(t: &Tok) -> u32 {
    match t {
        Tok::Group(_, inner) => 1 + inner.iter().map(size).sum::<u32>(),
        _ => 1,
    }
}

/// The server's flat tree of `tokens`, each token's span its position
/// from 1 in source order.
fn flat_tree(tokens: Vec<Tok>) -> String {
    let (mut subtree, mut literal, mut punct, mut ident, mut tree) =
        (Vec::new(), Vec::new(), Vec::new(), Vec::new(), Vec::new());
    let mut text: Vec<&str> = Vec::new();
    // Groups in breadth-first order, each's children side by side: (span,
    // delimiter, children, the id of the first child).
    let mut queue = std::collections::VecDeque::new();
    queue.push_back((CALL_SITE, 0, tokens, 1));
    let mut groups = 0;
    while let Some((span, kind, children, first)) = queue.pop_front() {
        let begin = tree.len() as u32;
        subtree.extend([span, span, kind, begin, begin + children.len() as u32]);
        let mut id = first;
        for t in children {
            let next = id + size(&t);
            match t {
                Tok::Ident(s) => {
                    tree.push((ident.len() as u32 / 3) << 2 | 3);
                    ident.extend([id, text.len() as u32, 0]);
                    text.push(s);
                }
                Tok::Punct(c) => {
                    tree.push((punct.len() as u32 / 3) << 2 | 2);
                    punct.extend([id, c as u32, 0]);
                }
                Tok::Literal(kind, s) => {
                    tree.push((literal.len() as u32 / 4) << 2 | 1);
                    literal.extend([id, text.len() as u32, kind, u32::MAX]);
                    text.push(s);
                }
                Tok::Group(kind, inner) => {
                    groups += 1;
                    tree.push(groups << 2);
                    queue.push_back((id, kind, inner, id + 1));
                }
            }
            id = next;
        }
    }
    let list = |v: &[u32]| v.iter().map(u32::to_string).collect::<Vec<_>>().join(",");
    let strings: Vec<String> = text.iter().map(|s| format!("{:?}", s)).collect();
    format!(
        r#"{{"subtree":[{}],"literal":[{}],"punct":[{}],"ident":[{}],"token_tree":[{}],"text":[{}]}}"#,
        list(&subtree),
        list(&literal),
        list(&punct),
        list(&ident),
        list(&tree),
        strings.join(",")
    )
}

/// The server, if this toolchain has one.
fn server() -> Option<PathBuf> {
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let out = Command::new(rustc)
        .args(["--print", "sysroot"])
        .output()
        .ok()?;
    let sysroot = String::from_utf8(out.stdout).ok()?;
    let path = Path::new(sysroot.trim()).join("libexec/rust-analyzer-proc-macro-srv");
    if path.is_file() {
        Some(path)
    } else {
        None
    }
}

/// The derives' library as cargo builds it for a crate that uses them.
fn derive_library() -> PathBuf {
    let dir = support::scratch("rust-analyzer-user");
    std::fs::create_dir_all(dir.join("src")).unwrap();
    let root = support::root();
    std::fs::write(
        dir.join("Cargo.toml"),
        format!(
            "[package]\nname = \"zel_derive_user\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\n\
             [dependencies]\nzel_derive = {{ path = {:?} }}\n\n[workspace]\n",
            root.display().to_string()
        ),
    )
    .unwrap();
    std::fs::write(dir.join("src/lib.rs"), "").unwrap();
    let output = support::cargo()
        .args([
            "build",
            "--offline",
            "--message-format=json",
            "--manifest-path",
        ])
        .arg(dir.join("Cargo.toml"))
        .arg("--target-dir")
        .arg(support::scratch("failures-target"))
        .output()
        .expect("cargo runs");
    let stdout = String::from_utf8(output.stdout).unwrap();
    for line in stdout.lines() {
        let message = Json::parse(line).unwrap();
        let target = message.get("target");
        let kind = target.and_then(|t| t.get("kind")).map(Json::items);
        if message.get("reason").and_then(Json::as_str) == Some("compiler-artifact")
            && kind.map_or(false, |k| {
                k.iter().any(|k| k.as_str() == Some("proc-macro"))
            })
        {
            let files = message.get("filenames").map(Json::items).unwrap_or(&[]);
            return PathBuf::from(files[0].as_str().unwrap());
        }
    }
    panic!(
        "no proc-macro artifact:\n{}",
        String::from_utf8_lossy(&output.stderr)
    );
}

/// One request to a fresh server, and its one answer.
fn ask(server: &Path, request: &str) -> Json {
    let mut child = Command::new(server)
        .env("RUST_ANALYZER_INTERNALS_DO_NOT_USE", "this is unstable")
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .expect("the server starts");
    let mut stdin = child.stdin.take().unwrap();
    writeln!(stdin, "{}", request).unwrap();
    drop(stdin);
    let out = child.wait_with_output().unwrap();
    let text = String::from_utf8(out.stdout).unwrap();
    Json::parse(text.trim()).unwrap_or_else(|e| {
        panic!(
            "{}: {:?}\n{}",
            e,
            text,
            String::from_utf8_lossy(&out.stderr)
        )
    })
}

#[test]
fn refusals_are_compile_errors_at_their_culprit() {
    let server = match server() {
        Some(server) => server,
        None => {
            support::skipped("rust_analyzer: this toolchain has no rust-analyzer-proc-macro-srv");
            return;
        }
    };
    let version = ask(&server, r#"{"ApiVersionCheck":{}}"#);
    let version = version.get("ApiVersionCheck").and_then(Json::as_u64);
    if version != Some(API_VERSION) {
        support::skipped(&format!(
            "rust_analyzer: the proc-macro server speaks API version {:?}, the test {}",
            version, API_VERSION
        ));
        return;
    }
    let library = derive_library();
    let newtype = || {
        vec![
            ident("struct"),
            ident("W"),
            Tok::Group(1, vec![ident("u8")]),
            Tok::Punct(';'),
        ]
    };
    let attribute = |kind, value| {
        let mut tokens = vec![
            Tok::Punct('#'),
            Tok::Group(
                3,
                vec![
                    ident("zel_traits"),
                    Tok::Punct('='),
                    Tok::Literal(kind, value),
                ],
            ),
        ];
        tokens.extend(newtype());
        tokens
    };
    // The derive, the definition, the message and the id of its culprit.
    let cases = [
        (
            "Zero",
            attribute(3, "5"),
            "#[zel_traits] attribute value must be a str",
            5,
        ),
        (
            "FromPrimitive",
            attribute(5, "a::b"),
            "`\"a::b\"` is not a valid identifier",
            5,
        ),
        (
            "ToPrimitive",
            vec![
                ident("enum"),
                ident("E"),
                Tok::Group(
                    2,
                    vec![
                        ident("A"),
                        Tok::Punct(','),
                        ident("V"),
                        Tok::Group(1, vec![ident("u8")]),
                    ],
                ),
            ],
            "`ToPrimitive` can be applied only to unitary enums and newtypes, E::V is either struct or tuple",
            6,
        ),
        (
            "One",
            vec![
                ident("struct"),
                ident("P"),
                Tok::Group(1, vec![ident("u8"), Tok::Punct(','), ident("u8")]),
                Tok::Punct(';'),
            ],
            "This trait can only be derived for newtypes",
            CALL_SITE,
        ),
    ];
    for (derive, tokens, message, culprit) in cases {
        let request = format!(
            r#"{{"ExpandMacro":{{"lib":{:?},"env":[],"current_dir":null,"macro_body":{},"macro_name":"{}","attributes":null,"has_global_spans":{{"serialize":true,"def_site":{},"call_site":{},"mixed_site":{}}},"span_data_table":[]}}}}"#,
            library.display().to_string(),
            flat_tree(tokens),
            derive,
            CALL_SITE,
            CALL_SITE,
            MIXED_SITE
        );
        let answer = ask(&server, &request);
        let tree = answer
            .get("ExpandMacro")
            .and_then(|a| a.get("Ok"))
            .unwrap_or_else(|| panic!("{}: {:?}", derive, answer));
        let numbers = |key: &str| -> Vec<u64> {
            tree.get(key)
                .map(Json::items)
                .unwrap_or(&[])
                .iter()
                .map(|n| n.as_u64().unwrap())
                .collect()
        };
        let texts: Vec<&str> = tree
            .get("text")
            .map(Json::items)
            .unwrap_or(&[])
            .iter()
            .map(|t| t.as_str().unwrap())
            .collect();
        // A string's text is as written between its quotes.
        let written = format!("{:?}", message);
        let written = &written[1..written.len() - 1];
        assert_eq!(texts, ["core", "compile_error", written], "{}", derive);
        // The spans: of each group but the outermost (open and close), of
        // each literal, punct and ident.
        let (subtree, literal, punct, ident) = (
            numbers("subtree"),
            numbers("literal"),
            numbers("punct"),
            numbers("ident"),
        );
        let mut spans: Vec<u64> = subtree[5..].chunks(5).flat_map(|s| [s[0], s[1]]).collect();
        spans.extend(literal.chunks(4).map(|l| l[0]));
        spans.extend(punct.chunks(3).map(|p| p[0]));
        spans.extend(ident.chunks(3).map(|i| i[0]));
        // `::core::compile_error!{ "..." }`: seven leaves, a group, a string.
        assert_eq!(spans.len(), 10, "{}", derive);
        assert!(
            spans.iter().all(|&s| s == u64::from(culprit)),
            "{}: {:?}",
            derive,
            spans
        );
    }
}

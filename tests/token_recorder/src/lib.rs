//! Test-only: `#[derive(Record)]` writes down the tokens the compiler hands
//! a derive, one per line, in the format of `zel-expand --dump-tokens`, and
//! emits them as `const RECORDED_<Name>: &str`. The expander's tests compare
//! the two to check that the C++ lexer sees a file as the compiler does.

use proc_macro::{Delimiter, Literal, Spacing, TokenStream, TokenTree};

/// Records the input; `#[record(...)]` carries tokens that have no other
/// place in a definition (any literal, for one).
#[proc_macro_derive(Record, attributes(record))]
pub fn record(input: TokenStream) -> TokenStream {
    let mut dump = String::new();
    let mut name = None;
    let mut previous_keyword = false;
    for tree in input.clone() {
        if let TokenTree::Ident(ident) = &tree {
            let text = ident.to_string();
            if previous_keyword && name.is_none() {
                name = Some(text.trim_start_matches("r#").to_string());
            }
            previous_keyword = text == "struct" || text == "enum" || text == "union";
        } else {
            previous_keyword = false;
        }
    }
    walk(input, &mut dump);
    let name = name.expect("Record: no struct, enum or union name found");
    format!(
        "#[allow(non_upper_case_globals, dead_code)] pub const RECORDED_{}: &str = {};",
        name,
        Literal::string(&dump)
    )
    .parse()
    .expect("Record: the output does not lex")
}

/// One line per token; groups as `open`, contents, `close`. Iterative, so
/// deeply nested input cannot overflow the stack.
fn walk(input: TokenStream, out: &mut String) {
    let mut stack = vec![(input.into_iter(), None)];
    while let Some((level, _)) = stack.last_mut() {
        match level.next() {
            Some(TokenTree::Group(group)) => {
                out.push_str("open ");
                out.push_str(delimiter(group.delimiter(), true));
                out.push('\n');
                stack.push((group.stream().into_iter(), Some(group.delimiter())));
            }
            Some(TokenTree::Ident(ident)) => line(out, "ident ", &ident.to_string(), ""),
            Some(TokenTree::Punct(punct)) => {
                let spacing = match punct.spacing() {
                    Spacing::Joint => " joint",
                    Spacing::Alone => " alone",
                };
                line(out, "punct ", &punct.as_char().to_string(), spacing)
            }
            Some(TokenTree::Literal(literal)) => line(out, "literal ", &literal.to_string(), ""),
            None => {
                if let Some((_, Some(d))) = stack.pop() {
                    out.push_str("close ");
                    out.push_str(delimiter(d, false));
                    out.push('\n');
                }
            }
        }
    }
}

fn delimiter(d: Delimiter, open: bool) -> &'static str {
    match (d, open) {
        (Delimiter::Parenthesis, true) => "(",
        (Delimiter::Parenthesis, false) => ")",
        (Delimiter::Bracket, true) => "[",
        (Delimiter::Bracket, false) => "]",
        (Delimiter::Brace, true) => "{",
        (Delimiter::Brace, false) => "}",
        (Delimiter::None, _) => "none",
    }
}

/// Text escaped so that a token stays on one line: `\\`, `\n`, `\r`, `\t`,
/// and `\u{X}` (lowercase hex) for the other ASCII controls.
fn line(out: &mut String, kind: &str, text: &str, tail: &str) {
    out.push_str(kind);
    for c in text.chars() {
        match c {
            '\\' => out.push_str("\\\\"),
            '\n' => out.push_str("\\n"),
            '\r' => out.push_str("\\r"),
            '\t' => out.push_str("\\t"),
            c if (c as u32) < 0x20 || c as u32 == 0x7f => {
                out.push_str(&format!("\\u{{{:x}}}", c as u32))
            }
            c => out.push(c),
        }
    }
    out.push_str(tail);
    out.push('\n');
}

//! Errors in the generated code must point at the input they are about: the
//! field type, the type's name, the variant, the `zel_traits` attribute's
//! string, including input written by a `macro_rules!` macro. Code that
//! carried the derive's own span everywhere would still compile, and only
//! these places would show it.
//!
//! Builds `tests/fixtures/spans` once per case (a feature of that crate) and
//! compares each diagnostic's file, line, column and code with the markers
//! of the case in its source.

mod support;

use std::collections::{BTreeMap, BTreeSet};
use support::{FixtureCopy, Place};

const SOURCE: &str = "src/lib.rs";
/// The minor version of the oldest supported compiler, 1.63.
const OLDEST_MINOR: u32 = 63;

/// Each case's feature and the diagnostics its markers call for.
type Cases = Vec<(String, BTreeSet<(Place, String)>)>;

/// The cases of the fixture's source for the compiler of minor version
/// `minor`. A case starts at its `#[cfg(feature = "...")]` line; a marker
/// `// ^ CODE` stands for a diagnostic with that code whose primary span
/// starts on the nearest line above that is no marker, at the caret's
/// column. A marker that ends in `(oldest)` holds only for the oldest
/// supported compiler, one that ends in `(newer)` only for later ones.
fn cases(source: &str, minor: u32) -> Cases {
    let mut cases: Cases = Vec::new();
    let mut target_line = 0;
    for (i, line) in source.lines().enumerate() {
        let number = i as u64 + 1;
        if let Some(rest) = line.trim().strip_prefix("#[cfg(feature = \"") {
            let feature = rest.strip_suffix("\")]").expect("a whole cfg line");
            cases.push((feature.to_string(), BTreeSet::new()));
            continue;
        }
        let marker = line
            .trim_start()
            .strip_prefix("//")
            .and_then(|rest| rest.trim_start().strip_prefix('^'));
        let marker = match marker {
            Some(m) => m.trim(),
            None => {
                target_line = number;
                continue;
            }
        };
        let (code, holds) = match marker.split_once(' ') {
            None => (marker, true),
            Some((code, "(oldest)")) => (code, minor <= OLDEST_MINOR),
            Some((code, "(newer)")) => (code, minor > OLDEST_MINOR),
            Some(_) => panic!("line {}: a marker of unknown form", number),
        };
        assert!(!code.is_empty(), "line {}: a marker without a code", number);
        let (_, expected) = cases
            .last_mut()
            .unwrap_or_else(|| panic!("line {}: a marker outside any case", number));
        if !holds {
            continue;
        }
        let caret = line.find('^').expect("a caret");
        let place = Place {
            file: SOURCE.to_string(),
            line: target_line,
            column: line[..caret].chars().count() as u64 + 1,
        };
        assert!(
            expected.insert((place, code.to_string())),
            "line {}: the same marker twice",
            number
        );
    }
    cases
}

#[test]
fn errors_point_at_the_input() {
    let fixture = FixtureCopy::read("spans", &[SOURCE]);
    let manifest = fixture.write(&support::scratch("spans"));
    let minor = support::rustc_minor().expect("the version of rustc");
    let cases = cases(fixture.file(SOURCE), minor);
    assert!(cases.len() >= 5, "the cases were not found");

    let mut report = String::new();
    // First with no case at all: what surrounds the cases must be clean.
    let all = std::iter::once((String::new(), BTreeSet::new())).chain(cases);
    for (feature, expected) in all {
        let output = support::cargo()
            .args(["check", "--offline", "--message-format=json"])
            .arg("--manifest-path")
            .arg(&manifest)
            .arg("--target-dir")
            .arg(support::scratch("spans-target"))
            .arg("--features")
            .arg(&feature)
            .output()
            .expect("cargo runs");
        let stdout = String::from_utf8(output.stdout).expect("UTF-8 output");
        let diagnostics = support::diagnostics(&stdout);
        // Without diagnostics only the clean build is right: show what cargo said.
        if diagnostics.is_empty() && !(expected.is_empty() && output.status.success()) {
            report += &format!(
                "case `{}`: no diagnostics; cargo said:\n{}\n",
                feature,
                String::from_utf8_lossy(&output.stderr)
            );
            continue;
        }
        // The same error can come once per generated method: places count,
        // not repeats.
        let mut got = BTreeMap::new();
        for d in &diagnostics {
            match (&d.place, &d.code) {
                (Some(place), Some(code)) => {
                    got.entry((place.clone(), code.clone()))
                        .or_insert(&d.rendered);
                }
                _ => report += &format!("case `{}`: unexpected\n{}\n", feature, d.rendered),
            }
        }
        for (key, rendered) in &got {
            if !expected.contains(key) {
                report += &format!("case `{}`: unexpected\n{}\n", feature, rendered);
            }
        }
        for (place, code) in expected.iter().filter(|key| !got.contains_key(key)) {
            report += &format!(
                "case `{}`: no {} at {}:{}:{}\n",
                feature, code, place.file, place.line, place.column
            );
        }
    }
    assert!(report.is_empty(), "{}", report);
}

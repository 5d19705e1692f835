//! Finds MSVC on a Windows host as rustc finds `link.exe`: outside a
//! Developer Prompt too. Compiled only on Windows, so other hosts pay nothing.

use super::{archiver_beside, fail, wrong_architecture, Build, Compiler};
use std::env;
use std::os::windows::process::CommandExt;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

/// The `cl.exe` of the newest Visual Studio or Build Tools with the C++
/// tools for the target, with the `INCLUDE`, `LIB` and `PATH` it needs set
/// for this process. None inside a Developer Prompt for the target, whose
/// `cl` is on `PATH`; a prompt for another architecture fails the build,
/// since its objects would be skipped by the linker without a word.
pub(super) fn find_msvc(build: &Build) -> Option<Compiler> {
    let arch = target_arch(&build.arch);
    println!("cargo:rerun-if-env-changed=VSCMD_ARG_TGT_ARCH");
    if let Ok(prompt) = env::var("VSCMD_ARG_TGT_ARCH") {
        if prompt.eq_ignore_ascii_case(arch) {
            return None;
        }
        let why = wrong_architecture(build, &prompt);
        fail(&format!(
            "{}. This prompt is for {} (VSCMD_ARG_TGT_ARCH).",
            why, prompt
        ));
    }
    let installation = newest_installation(arch)?;
    let vcvarsall = installation.join(r"VC\Auxiliary\Build\vcvarsall.bat");
    // `cmd` reads its line as it is, not as a C program would, so a path with
    // spaces and parentheses goes in quotes that only the outer pair strips.
    let output = Command::new("cmd")
        .raw_arg(format!(
            "/d /s /c \"\"{}\" {} && set\"",
            vcvarsall.display(),
            vcvarsall_arch(arch)
        ))
        .stdin(Stdio::null())
        .stderr(Stdio::null())
        .output()
        .ok()?;
    let mut tools_env = Vec::new();
    for line in String::from_utf8_lossy(&output.stdout).lines() {
        if let Some((name, value)) = line.split_once('=') {
            let name = name.to_ascii_uppercase();
            if name == "PATH" || name == "INCLUDE" || name == "LIB" || name == "LIBPATH" {
                tools_env.push((name, value.to_string()));
            }
        }
    }
    let path = &tools_env.iter().find(|(name, _)| name == "PATH")?.1;
    let cl = find_on(path, "cl.exe")?.to_string_lossy().into_owned();
    // The children inherit them: cl, and the archiver beside it.
    for (name, value) in &tools_env {
        env::set_var(name, value);
    }
    Some(Compiler {
        archiver: archiver_beside(&cl),
        words: vec![cl],
        msvc: true,
    })
}

/// The target's architecture in Visual Studio's words.
fn target_arch(arch: &str) -> &'static str {
    match arch {
        "x86" => "x86",
        "aarch64" => "arm64",
        "arm" => "arm",
        _ => "x64",
    }
}

/// vcvarsall's argument: the tools that run here and build for `arch`.
fn vcvarsall_arch(arch: &str) -> String {
    let host = match env::consts::ARCH {
        "x86" => "x86",
        "aarch64" => "arm64",
        _ => "x64",
    };
    if host == arch {
        arch.to_string()
    } else {
        format!("{}_{}", host, arch)
    }
}

/// The installation path of the newest Visual Studio or Build Tools that has
/// the C++ tools for `arch`, as the installer's `vswhere.exe` knows it.
fn newest_installation(arch: &str) -> Option<PathBuf> {
    let files = env::var_os("ProgramFiles(x86)").or_else(|| env::var_os("ProgramFiles"))?;
    let vswhere = Path::new(&files).join(r"Microsoft Visual Studio\Installer\vswhere.exe");
    let tools = match arch {
        "arm64" => "Microsoft.VisualStudio.Component.VC.Tools.ARM64",
        "arm" => "Microsoft.VisualStudio.Component.VC.Tools.ARM",
        _ => "Microsoft.VisualStudio.Component.VC.Tools.x86.x64",
    };
    let output = Command::new(vswhere)
        .args(["-latest", "-products", "*", "-requires", tools])
        .args(["-property", "installationPath", "-utf8"])
        .stdin(Stdio::null())
        .stderr(Stdio::null())
        .output()
        .ok()?;
    let text = String::from_utf8_lossy(&output.stdout);
    let line = text.lines().next()?.trim();
    if !output.status.success() || line.is_empty() {
        return None;
    }
    Some(PathBuf::from(line))
}

/// The first `name` in the folders of `path`.
fn find_on(path: &str, name: &str) -> Option<PathBuf> {
    env::split_paths(path)
        .map(|dir| dir.join(name))
        .find(|file| file.is_file())
}

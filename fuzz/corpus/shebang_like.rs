#!/usr/bin/env rust
struct X;

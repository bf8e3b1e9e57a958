// Whether the phone build is there to test. Run alone, a test without it is skipped; `./dev test`
// builds it first and sets IDLE_REQUIRE_PHONE, so there a missing build fails instead of passing
// unseen.
export function missingPhoneBuild(missing, what) {
  if (!missing) return '';
  const reason = `no phone build: ${what} is missing (./dev build wasm)`;
  if (process.env.IDLE_REQUIRE_PHONE) throw new Error(reason);
  return reason;
}

// Misuses of the page contract that must not compile (tsc with the other
// pages, web_typecheck): each @ts-expect-error fails the check when the line
// below it compiles.
import { bareBase64, hostSessionValue } from '@tavro/host-bridge';
import type { BareBase64, SessionStorageKey } from '@tavro/host-bridge';

declare const vectorworks: import('@tavro/host-bridge').TavroIntegrator;
declare const archicad: import('@tavro/host-bridge').ACAPI;
declare const base64: string;

// A misspelt storage key.
// @ts-expect-error
hostSessionValue('ParentAppVerison');
// @ts-expect-error
export const key: SessionStorageKey = 'renderDirectory';

// A "data:" prefix where TypeScript can see it.
// @ts-expect-error
vectorworks.saveRenderedImage('data:image/jpeg;base64,/9j/4AAQ', '', 'name');
// @ts-expect-error
vectorworks.saveRenderingAs(`data:image/jpeg;base64,${base64}`, '', 'name');
// @ts-expect-error
void archicad.saveRenderedImage(['data:image/png;base64,iVBORw0KGgo', '', 'name']);
// @ts-expect-error
export const literal: BareBase64<'data:,'> = 'data:,';
// @ts-expect-error
bareBase64(42);

// Archicad's saves take one array; Vectorworks' three texts.
// @ts-expect-error
void archicad.saveRenderedImage(base64, '', 'name');
// @ts-expect-error
vectorworks.saveRenderedImage([base64, '', 'name']);

// What does compile: bare text, and a string whose content only the run-time check knows.
vectorworks.saveRenderedImage('/9j/4AAQ', '', 'name');
vectorworks.saveRenderedImage(bareBase64(base64), '', 'name');
void archicad.saveRenderingAs([base64, '', 'name']);
export const version: 'VW 2025' | 'Archicad 28' | null = hostSessionValue('ParentAppVersion');

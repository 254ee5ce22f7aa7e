// Every store created under test registers a reset to its initial state, run after each test.
import { act } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import type * as Zustand from 'zustand';

export * from 'zustand';

const { create: actualCreate, createStore: actualCreateStore } = await vi.importActual<typeof Zustand>('zustand');

const storeResets = new Set<() => void>();

function withReset<T, S extends Zustand.StoreApi<T>>(store: S): S {
  const initialState = store.getInitialState();
  storeResets.add(() => store.setState(initialState, true));
  return store;
}

export const create = (<T>(creator: Zustand.StateCreator<T>) => {
  const make = (stateCreator: Zustand.StateCreator<T>) => withReset(actualCreate(stateCreator));
  return typeof creator === 'function' ? make(creator) : make;
}) as typeof Zustand.create;

export const createStore = (<T>(creator: Zustand.StateCreator<T>) => {
  const make = (stateCreator: Zustand.StateCreator<T>) => withReset(actualCreateStore(stateCreator));
  return typeof creator === 'function' ? make(creator) : make;
}) as typeof Zustand.createStore;

afterEach(() => {
  act(() => storeResets.forEach((reset) => reset()));
});
